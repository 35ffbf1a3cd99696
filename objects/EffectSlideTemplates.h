#pragma once
// The project sections of custom transitions that play as effect slides: the default object
// tree of such a slide (two full-slide images showing the outgoing and the incoming slide),
// the copying of an effect's user properties into the slide's root container, and the lookup
// of one "name:value" field that reads a user property's id.
#include <cstdint>
#include <string_view>

#include "foundation/ByteString.h"
#include "foundation/CommaList.h"

class TEffectProp;
class TIniList;
class TIniObject;
class TIniSection;

// The value part of the first field of Fields ("name:value") whose name part equals Name,
// ignoring case; empty when that field has no ":" or no field matches.
TByteString FindNamedField(const TCommaList& Fields, std::u16string_view Name);

// "CoverMode" 1, buffer image 2 then buffer image 1 (drawn on top) appended to the section's
// root container, "ScaleMode" 1.
void PrepareEffectSlideSection(TIniSection* Section);
// Appends to Container the image that shows transition buffer N (1 the outgoing slide, which
// moves down by one slide height over the slide's time; 2 the incoming one, which stays).
TIniObject* AddEffectBufferImage(TIniList* Container, int32_t N);
// Writes Effect's user properties into the section's "Container" of type "Root" (made when
// missing): for each "prop" + n (n = 1 .. "userprops") the effect has, not empty and whose
// "id" field is not in "sectionfield", the prop item as it stands and the id with the
// effect's current value of it. Only the prop keys the effect holds are visited.
void CopyEffectUserProps(TIniSection* Section, TEffectProp* Effect);
// Installs PrepareEffectSlideSection as the effect sections' defaults hook and
// CopyEffectUserProps as their completion hook, each chaining to the hook it finds.
void InstallEffectSlideTemplates();
