#pragma once
// The colour-grade lookup tables as bitmaps: a 32 x 32 x 32 table stored as 32 x 1024 pixels
// (column c of row 32a + b is entry (a, b, c); index n stands for the level 8n + n div 4), the
// YUV-to-RGB table, the grey ramp, and the two process-wide tables video frames are graded
// with. The identity tables are imaging/ColorProfile.h's FillIdentityColorLookup ("R8G8B8")
// and FillIdentityTable32 (4 bytes a pixel).
#include <cstdint>

#include "foundation/Ref.h"
#include "imaging/SysBitmap.h"

class TColorProfile;

// A 32 x 1024 table of 4 bytes a pixel whose slowest index is luma and whose others are the
// two colour differences: the limited-range conversion of ITU-R BT.601, alpha 255.
void FillYUVTable(TSysBitmap& Table);
// Every row of a 4-byte bitmap (256 wide) holds the levels 0 .. 255, alpha 255.
void FillGreyRamp(TSysBitmap& Ramp);

// The shared table for video frames: the identity (RGB) or the YUV table (not RGB), converted
// from the built-in "sRGB" or "YUVsRGB" profile into Profile (nil: the output profile; no
// profile at all while colour management is off). Made again only when the profile changes.
// The answer is a counted reference: the table stays readable when another request replaces
// the slot's. Any thread; InitializeObjects must have run.
TRef<TSysBitmap> GetSharedColorTable(bool RGB, TColorProfile* Profile);

// Made by InitializeObjects, released by FinalizeObjects.
void InitializeSharedColorTables();
void FinalizeSharedColorTables();
