#include "objects/TextMacros.h"

#include <exception>
#include <typeinfo>

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"
#include "foundation/TextConv.h"
#include "imaging/IPTCData.h"
#include "imaging/JpegExif.h"
#include "objects/ObjectFactory.h"
#include "objects/VykImage.h"
#include "objects/VykSlide.h"
#include "objects/VykSlideHost.h"
#include "show/FileAccessor.h"

namespace {

void MacroValueOfObject(void* Object, const std::u16string& Name, int32_t ImageNumber, std::u16string& Value) {
  MacroValue(static_cast<TVykObject*>(Object), Name, ImageNumber, Value);
}

// The IPTC datasets (record 2) of the endings that answer one dataset, trimmed of spaces.
struct TIptcMacro {
  std::u16string_view Ending;
  uint8_t Dataset;
};
constexpr TIptcMacro SingleIptcMacros[] = {
    {u".IPTC.DocumentTitle%>", 5},        {u".IPTC.SpecialInstructions%>", 40}, {u".IPTC.City%>", 90},
    {u".IPTC.Sublocation%>", 92},         {u".IPTC.ProvinceState%>", 95},       {u".IPTC.Country%>", 101},
    {u".IPTC.OTR%>", 103},                {u".IPTC.Headline%>", 105},           {u".IPTC.Credits%>", 110},
    {u".IPTC.Source%>", 115},             {u".IPTC.Copyright%>", 116},          {u".IPTC.CaptionDescription%>", 120},
};
// The datasets that may repeat: the first value, trimmed of every character below 33.
constexpr TIptcMacro RepeatedIptcMacros[] = {
    {u".IPTC.AuthorByline%>", 80},
    {u".IPTC.AuthorTitle%>", 85},
    {u".IPTC.CaptionWriter%>", 122},
};

std::u16string TrimControlsAndBlanks(std::u16string_view S) {
  size_t First = 0, Last = S.size();
  while (First < Last && S[First] < 33) ++First;
  while (Last > First && S[Last - 1] < 33) --Last;
  return std::u16string(S.substr(First, Last - First));
}

// The metadata of a picture file, read through the accessor; empty when the file cannot be
// opened or read (a damaged block keeps what was read before it).
struct TPictureMetadata {
  TExif Exif;
  TRef<TIPTCData> Iptc{new TIPTCData};
};

void ReadPictureMetadata(TFileAccessor* Accessor, const std::u16string& Name, TPictureMetadata& Meta) {
  if (!Accessor) return;
  TRef<TStream> Stream = Accessor->OpenStream(Name);
  if (!Stream) {
    GetLog()->Log(u"Text macro: picture \"" + Name + u"\" not opened, no metadata");
    return;
  }
  try {
    Meta.Exif.ReadFromStream(Stream.Get());
  } catch (const std::exception& E) {
    GetLog()->Log(u"Text macro: EXIF of \"" + Name + u"\" not read: " + U16(E.what()));
  }
  try {
    Stream->SetPosition(0);
    Meta.Iptc->LoadFromJPEG(Stream.Get());
  } catch (const std::exception& E) {
    GetLog()->Log(u"Text macro: IPTC of \"" + Name + u"\" not read: " + U16(E.what()));
  }
}

}  // namespace

void MacroValue(TVykObject* Object, const std::u16string& Name, int32_t ImageNumber, std::u16string& Value) {
  Value.clear();
  if (!Object) return;
  TVykSlide* Slide = Object->GetSlide();
  if (Name == u"<%SlideIndex%>") {
    if (Slide) Value = IntToStr(static_cast<int64_t>(Slide->SlideNumber) + 1);
    return;
  }
  TVykSlideHost* Host = Object->GetHost();
  if (Name == u"<%SlidesCount%>") {
    if (Host) Value = IntToStr(Host->SlideCount);
    return;
  }
  if (!Slide) return;
  std::u16string Path;
  TPoint Size{0, 0};
  TVykObject* Picture = ImageNumber < 1 ? FindFirstIndexedImage(Slide, Path, Size)
                                        : FindIndexedImage(Slide, ImageNumber, Path, Size);
  if (!Picture) return;
  if (Name == u".PathNameExt%>") {
    Value = Path;
    return;
  }
  if (Name == u".Width%>") {
    Value = IntToStr(Size.X);
    return;
  }
  if (Name == u".Height%>") {
    Value = IntToStr(Size.Y);
    return;
  }
  // The metadata of a file of the show only: a button, a text, a video or a generated image
  // has none.
  if (typeid(*Picture) != typeid(TVykImage) || !Host) return;
  TPictureMetadata Meta;
  ReadPictureMetadata(Host->FileAccessor, Path, Meta);
  if (Name == u".Exif.Comment%>") {
    Value = TrimSpaces(Meta.Exif.UserComment);
    return;
  }
  if (Name == u".Exif.Description%>") {
    Value = TrimSpaces(Meta.Exif.ImageDescription);
    return;
  }
  for (const TIptcMacro& M : SingleIptcMacros)
    if (Name == M.Ending) {
      Value = TrimSpaces(Meta.Iptc->GetApplicationString(M.Dataset));
      return;
    }
  for (const TIptcMacro& M : RepeatedIptcMacros)
    if (Name == M.Ending) {
      const std::vector<std::u16string> Values = Meta.Iptc->GetApplicationValues(M.Dataset);
      if (!Values.empty()) Value = TrimControlsAndBlanks(Values.front());
      return;
    }
  // The date and time endings, and every ending not listed: the first stamp that is set.
  for (const std::u16string* Stamp : {&Meta.Exif.DateTimeOriginal, &Meta.Exif.DateTimeDigitized, &Meta.Exif.DateTime})
    if (!Stamp->empty()) {
      Value = *Stamp;
      return;
    }
}

TRef<TMTParser> CreateMacroParser(TVykObject* Object) {
  TRef<TMTParser> Parser(new TMTParser);
  Parser->OnMacro = TMacroCallback(&MacroValueOfObject, Object);
  return Parser;
}

std::u16string ExpandMacros(TMTParser& Parser, std::u16string_view Line) {
  std::u16string Result;
  Parser.Expand(Result, Line);
  return Result;
}
