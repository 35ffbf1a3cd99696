#pragma once
// TVykSlideHost: the per-show service object every slide and slide object of one show
// reaches through GetHost. It holds what the objects share (the show's file accessor, the
// button, mask and text generators, the video frame extractors, the callbacks through which
// the slide producer answers the view size, sections of the project and transition resource
// images) and registers the generated-image resolver on the accessor's file source, so that
// an image name beginning with one of the generated prefixes is made from the fields it
// carries instead of being looked up among the show's files.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/IniFile.h"
#include "foundation/List.h"
#include "foundation/Method.h"
#include "foundation/Rect.h"
#include "foundation/Ref.h"
#include "foundation/RefObject.h"
#include "imaging/ColorProfile.h"
#include "imaging/Image.h"
#include "imaging/VectorText.h"
#include "objects/ButtonProducer.h"
#include "objects/ButtonTheme.h"
#include "objects/MaskGenerator.h"
#include "show/FileAccessor.h"
#include "show/FileSource.h"

class TVykObject;

// A video frame extractor of a video object, found again by its name.
class TAbstractExtractorWrapper : public TRefObject {
 public:
  std::u16string Name;
};

// The current view size (width, height).
using TGetViewSizeMethod = TMethod<TPoint()>;
// A section of the project's tree document (nil: none).
using TFindSectionMethod = TMethod<TIniSection*(const std::u16string& Name)>;
// The transition resource image of Index (nil: none).
using TGetEffectResourceMethod = TMethod<TRef<TImage>(uint8_t Index)>;
// Asked by an object's CallHostCallback.
using THostObjectCallback = TMethod<bool(TVykObject* Object)>;

// The prefixes of generated image names, in the order the resolver tries them.
inline constexpr std::u16string_view GenCustomButtonPrefix = u"CustomBtn:";
inline constexpr std::u16string_view GenButtonPrefix = u"Button: ";
inline constexpr std::u16string_view GenShadowPrefix = u"Shadow: ";
inline constexpr std::u16string_view GenTextPrefix = u"Text: ";
inline constexpr std::u16string_view GenMaskPrefix = u"Mask: ";
inline constexpr std::u16string_view GenPresetMaskPrefix = u"PresetedMask:";
inline constexpr std::u16string_view GenSlideEffectBufferPrefix = u"SlideEffectBuffer:";
inline constexpr std::u16string_view GenEffectResourcePrefix = u"EffectResource:";
inline constexpr std::u16string_view GenTextWithSizePrefix = u"TextWithSize:";

// Whether Name begins with one of the generated prefixes (the resolver answers it).
bool IsGeneratedImageName(std::u16string_view Name);

// The names of the images the resolver makes.
inline constexpr std::u16string_view SlideEffectBufferImageName = u"zaglushka for slide-effect buffer";
inline constexpr std::u16string_view EffectResourceImageName = u"effect resource";
inline constexpr std::u16string_view SizedTextImageName = u"Sized Text Zaglushka";

// The size factor image and button objects apply when they choose a mip level.
inline constexpr double HostSizeFactor = static_cast<double>(1.3333f);

class TVykSlideHost : public TRefObject {
 public:
  // GetViewSize and FindSection must be assigned (assertion). Registers the resolver on the
  // accessor's file source, makes the generators and the text producer, and hands the show's
  // "ExeGUID" identifier to the glyph cache. With OwnsFileAccessor the host holds a
  // reference to the accessor until Dispose.
  TVykSlideHost(TFileAccessor* FileAccessor, bool OwnsFileAccessor, const std::u16string& ButtonsPath,
                TGetViewSizeMethod GetViewSize, TFindSectionMethod FindSection,
                TGetEffectResourceMethod GetEffectResource);
  // Releases the button generator, the producer host, the text producer, the resolver's
  // registration, the shared viewport object and the mask generator; then the accessor when
  // owned; then every extractor.
  void Dispose() override;

  // The image a generated name stands for; nil for a name without a generated prefix or one
  // a generator declines.
  TRef<TImage> ResolveImageName(const std::u16string& Name);
  // A part image of a nine-part button: ButtonsPath + Name, delimiters in the form of
  // ButtonsPath, through the accessor. Nil for a name the resolver would answer, in any letter
  // case (logged): a part load runs under the button cache's lock and must not come back to a
  // producer, nor wait for the shared image of a generated name of another case.
  TRef<TImage> LoadButtonImage(const std::u16string& Name);
  // The producer named Name of the show (made, unloaded, when there is none).
  TRef<TButtonProducer> GetButtonProducer(const std::u16string& Name);
  // "Button: " + State + ":" + Width + ":" + Hue + ":" + Saturation + ":" + Lightness + ":"
  // + Theme.
  static std::u16string BuildButtonImageName(const std::u16string& Theme, int32_t State, int32_t Width, int32_t Hue,
                                             int32_t Saturation, int32_t Lightness);
  // The view size the slide producer answers.
  TPoint GetViewSize();
  // The first extractor named Name with one more reference; nil when none.
  TRef<TAbstractExtractorWrapper> FindExtractor(const std::u16string& Name);
  // Adds Extractor (the list takes one reference).
  void AddExtractor(TAbstractExtractorWrapper* Extractor);
  // Takes Extractor out of the list and drops the list's reference: the caller's reference
  // keeps it alive (it is not disposed here).
  void RemoveExtractor(TAbstractExtractorWrapper* Extractor);
  // Drops a user's reference to an extractor (User reads nil afterwards). The last user (the
  // list's reference is the only other) also takes it out of the list, so it goes. Checked and
  // done under the list's lock: a finder on another thread never gets an extractor that is
  // going, and two users letting go at once never leave it in the list unused.
  void LetGoOfExtractor(TRef<TAbstractExtractorWrapper> User);
  // The progress callback of the generators and producers: Cancel when the load throttle
  // says stop.
  void LoadProgress(TRefObject* Sender, bool& Cancel);
  // The profile the host's objects convert colours into on the calling thread: its override
  // there (TOutputProfileOverride) when one is in force, else OutputProfile.
  TColorProfile* GetOutputProfile() const;

  TRef<TButtonProducerHost> ButtonProducerHost;
  // Holds the last theme loaded: loaded and rendered under Lock.
  TRef<TButtonGenerator> ButtonGenerator;
  TRef<TMaskGenerator> MaskGenerator;
  // TAbstractExtractorWrapper items, each holding one reference of the list. Its contents are
  // guarded by ExtractorsLock: video objects find and add extractors on the loader thread
  // while slides let go of theirs on the GUI thread.
  TRef<TList> Extractors;
  std::mutex ExtractorsLock;
  TGetViewSizeMethod FGetViewSize;
  TGetEffectResourceMethod GetEffectResource;
  TRef<TCallbackHandle> ResolverRegistration;
  int32_t SlideCount = 0;
  double SizeFactor = HostSizeFactor;
  // The show's design screen size.
  TPoint DesignSize{1920, 1080};
  bool HardwareDecoding = false;
  bool ThreadedDecoding = false;
  TFileAccessor* FileAccessor = nullptr;
  bool OwnsFileAccessor = false;
  std::u16string ButtonsPath;
  TRef<TTextProducer> TextProducer;
  // Copied by viewport objects; the host never fills it.
  TRef<TRefObject> ViewportShared;
  // Asked by an object's CallHostCallback; nothing assigns it.
  THostObjectCallback ObjectCallback;
  TFindSectionMethod FindSection;
  // Nil: the process-wide output profile.
  TColorProfile* OutputProfile = nullptr;

  // Guards ButtonGenerator and TextProducer: dialog slides use the host on the GUI thread
  // while the loader thread uses it. Never held while the accessor is asked for an image.
  std::mutex Lock;

 private:
  // The resolver as the file source calls it.
  TRef<TImage> ResolveForSource(TFileSource* Source, const std::u16string& Name);
};

// Reads the show identifier of an "ExeGUID" stream: a 32-bit length N and N UTF-16 units.
// Empty (logged) for a length that is negative or longer than the rest of the stream, and
// for a stream too short for the length.
std::u16string ReadExeGuid(TStream* Stream);
