#pragma once
// The PNG decoder: reads a PNG datastream from a TStream into a chunk list and an image
// buffer (bottom-up rows of 1, 2, 4, 8 or 24 bits per pixel, a separate alpha plane, a
// 256-entry palette and a gamma table), which the PNG loader then converts into a bitmap.
// Image data is inflated as it streams across the IDAT chunks, a few rows at a time, or in
// one call into the pixel target's block when the whole data is at hand and compresses
// well. CRCs are not checked. Failures raise the exceptions of imaging/loaders/PngErrors.h (or the stream's read
// error) and leave the chunks read so far.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "foundation/Stream.h"
#include "imaging/loaders/PngErrors.h"

class TPNGObject;

// Allocates zero-filled memory (fresh pages of large blocks are zero already, so nothing is
// written twice) and leaves new elements as they are: a vector resized with it reads 0.
template <class T>
struct TZeroedAllocator {
  using value_type = T;
  TZeroedAllocator() = default;
  template <class U>
  TZeroedAllocator(const TZeroedAllocator<U>&) noexcept {}
  T* allocate(std::size_t N) {
    if (void* P = std::calloc(N, sizeof(T))) return static_cast<T*>(P);
    throw std::bad_alloc();
  }
  void deallocate(T* P, std::size_t) noexcept { std::free(P); }
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... A>
  void construct(U* P, A&&... Args) {
    ::new (static_cast<void*>(P)) U(std::forward<A>(Args)...);
  }
  friend bool operator==(const TZeroedAllocator&, const TZeroedAllocator&) { return true; }
};
// A zero-filled byte buffer of the image.
using TPngBuffer = std::vector<uint8_t, TZeroedAllocator<uint8_t>>;

// One palette entry as the image buffer holds it.
struct TPngPaletteEntry {
  uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
};

// One chunk: its name and raw data. Chunks whose name the registry does not know stay of
// this class, holding their data.
class TChunk {
 public:
  explicit TChunk(TPNGObject* Owner) : FOwner(Owner) {}
  virtual ~TChunk() = default;

  // Reads Size bytes of data and the CRC (not checked). The data is kept with one zero byte
  // after it. Never allocates more than the stream still holds.
  virtual bool LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size);

  TPNGObject* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(std::string Name) { FName = std::move(Name); }
  // The data bytes (DataSize of them, then a zero byte).
  const uint8_t* Data() const { return FData.data(); }
  uint32_t DataSize() const { return FDataSize; }

 protected:
  // Reads up to Size data bytes; false when the stream ended first.
  bool ReadData(TStream* Stream, uint32_t Size);
  // Data resized to Size bytes (new bytes zero).
  void ResizeData(uint32_t Size);

 private:
  TPNGObject* FOwner;
  std::string FName;
  std::vector<uint8_t> FData{0};
  uint32_t FDataSize = 0;
};

// The header, and the image buffer it owns.
class TChunkIHDR : public TChunk {
 public:
  using TChunk::TChunk;
  // Validates the header (EPngInvalidIHDR, EPNGSizeExceeds, EPNGUnknownCompression,
  // EPNGUnknownInterlace) and prepares the zero-filled buffer.
  bool LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) override;
  // Allocates the zero-filled image buffer, and the alpha plane when the image has alpha or a
  // key colour. The header does so itself unless its owner has a pixel target.
  void AllocateBuffers();

  uint32_t Width = 0, Height = 0;
  uint8_t BitDepth = 0, ColorType = 0, CompressionMethod = 0, FilterMethod = 0, InterlaceMethod = 0;

  // The image buffer.
  int32_t BitsPerPixel = 0;  // 1, 2, 4, 8 or 24
  bool UsesPalette = false;
  int32_t BytesPerRow = 0;          // padded to a multiple of 4 bytes
  TPngBuffer ImageData;   // Height rows, bottom-up; 24-bit pixels blue, green, red
  TPngBuffer ImageAlpha;  // Width x Height, top-down; for colour types 4 and 6,
                          // and for 0 and 2 with a transparent key colour
  TPngPaletteEntry Palette[256];

  // The transparent key colour of a grey or RGB image (samples at the image's bit depth),
  // from a tRNS chunk before the image data; the decoder then fills ImageAlpha with 0 for
  // pixels of that colour and 255 for the others.
  bool HasKeyColor = false;
  uint16_t KeyColor[3] = {};
};

// The palette: Count entries, stored in the header's palette through the gamma table.
class TChunkPLTE : public TChunk {
 public:
  using TChunk::TChunk;
  bool LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) override;
  int32_t Count = 0;
};

// Transparency: palette alpha values, or the key colour of a grey or RGB image.
class TChunktRNS : public TChunk {
 public:
  using TChunk::TChunk;
  bool LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) override;
  bool BitTransparency = false;
  uint8_t PaletteValues[256] = {};
};

// Image gamma (gamma x 100000); rebuilds the owner's gamma table.
class TChunkgAMA : public TChunk {
 public:
  using TChunk::TChunk;
  bool LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) override;
  uint32_t Gamma = 0;
};

// The image data: decodes the whole image, following later IDAT chunks as they come.
class TChunkIDAT : public TChunk {
 public:
  using TChunk::TChunk;
  bool LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) override;
};

class TChunkIEND : public TChunk {
 public:
  using TChunk::TChunk;
};

// Last-modification time; set when the data is exactly 7 bytes.
class TChunktIME : public TChunk {
 public:
  using TChunk::TChunk;
  bool LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) override;
  uint16_t Year = 0;
  uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// Text: keyword up to the first zero byte, text after it.
class TChunktEXt : public TChunk {
 public:
  using TChunk::TChunk;
  bool LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) override;
  std::string Keyword, Text;
};

// Compressed text: only the keyword is read. The text is never inflated (nothing reads it,
// and a few bytes of it could inflate to any size).
class TChunkzTXt : public TChunktEXt {
 public:
  using TChunktEXt::TChunktEXt;
  bool LoadFromStream(TStream* Stream, const std::string& Name, uint32_t Size) override;
};

// The rows of a bitmap the decoder writes the final pixels into, in place of its image buffer:
// blue, green, red for 3 bytes a pixel, and alpha after them for 4 (the layout and values
// PngToBitmap makes from the image buffer). Row Y starts at Top + Y * Pitch; every byte of
// the rows starts at zero (rows the image data does not reach stay so). A palette image's
// rows get its indices as the image buffer would hold them, at the start of each row: the
// caller turns them into colours once the whole file is read (ExpandPngPaletteRows), which
// writes every byte of the rows; the bytes after the indices may then hold anything.
struct TPngTargetRows {
  uint8_t* Top = nullptr;
  std::ptrdiff_t Pitch = 0;
  int32_t BytesPerPixel = 0;  // PngPixelFormat's: 3, or 4 with alpha or a key colour
  // Bytes of one block from Top on that the decoder may use (0: only the rows). Bytes past
  // the rows are the decoder's room: their content afterwards is undefined.
  int64_t BlockBytes = 0;
  // Set by the decoder before it asks: the block it would like (0: only the rows).
  int64_t WantBlockBytes = 0;
  // Palette images, optional: writes the pixels of a row's indices (as the image buffer holds
  // them) over the whole of bitmap row Row, with the colours known when the data begins;
  // false, Row left undefined, for an index past the palette. Used where the data is read
  // whole and no palette or transparency chunk follows it: the rows then hold pixels, not
  // indices (TPNGObject::PaletteExpanded).
  std::function<bool(const uint8_t* Indices, uint8_t* Row)> ExpandPalette;
};
// Asked when the image data begins (the header and the chunks before the data read): fills
// Rows and answers true to take the pixels, or false to have them decoded into the image
// buffer. Asked for a palette image only when its palette came before the data. A
// non-interlaced image whose whole data the stream holds asks for a block as large as its
// filtered rows (at most one byte a row more than the rows): given it, the decoder inflates
// data that compresses well there in one call.
using TPngPixelTarget = std::function<bool(const TPNGObject& Png, TPngTargetRows& Rows)>;

// A chunk class as a value for the registry: its four-letter name and its maker.
struct TChunkClass {
  const char* Name;
  std::unique_ptr<TChunk> (*Create)(TPNGObject* Owner);
};
// Appends a class to the registry (at start-up, before other threads run).
void RegisterChunkClass(const TChunkClass& Class);
// A chunk of the first registered class of that name, else a plain TChunk; named Name.
std::unique_ptr<TChunk> CreateChunkForName(TPNGObject* Owner, const std::string& Name);
// Registers the decoder's chunk classes (IEND, IHDR, IDAT, PLTE, gAMA, tRNS, tIME, tEXt,
// zTXt). Runs once.
void InitializeSysPng();

// A decoded PNG image: its chunks in file order (the header first) and its gamma table.
class TPNGObject {
 public:
  TPNGObject() = default;
  TPNGObject(const TPNGObject&) = delete;
  TPNGObject& operator=(const TPNGObject&) = delete;

  // Reads one PNG datastream from the stream's position; raises the PNG exceptions.
  void LoadFromStream(TStream* Stream);
  // Set before LoadFromStream: the image data may go straight into the target's rows, the
  // image buffer then stays empty (RowData and AlphaRow must not be used).
  void SetPixelTarget(TPngPixelTarget Target) { FTarget = std::move(Target); }
  bool HasPixelTarget() const { return static_cast<bool>(FTarget); }
  // True when the last LoadFromStream wrote its pixels into the target.
  bool DecodedIntoTarget() const { return FIntoTarget; }
  // True when it wrote a palette image's pixels there through ExpandPalette, not its indices.
  bool PaletteExpanded() const { return FIntoTarget && FPaletteExpanded; }
  // For a palette image decoded into the target: copies the indices from the target's rows
  // into a new image buffer, as if decoded there, and the image counts as not decoded into
  // the target any more.
  void MoveIndicesToBuffer();

  // Entry 0 when it is the header; else raises EPNGHeaderNotPresent.
  TChunkIHDR* Header() const;
  bool HasHeader() const;
  // The header's size; 0 without a header.
  int32_t Width() const;
  int32_t Height() const;
  // Start of image row Row (0 = top) in the image buffer.
  uint8_t* RowData(int32_t Row) const;
  // Start of alpha row Row, or nil when the image has no alpha plane.
  uint8_t* AlphaRow(int32_t Row) const;
  // 0 none, 1 one colour (grey and RGB with tRNS; palette with tRNS values all 0 or 255),
  // 2 partial (palette with other tRNS values; grey and RGB with alpha).
  int32_t TransparencyKind() const;

  int32_t ChunkCount() const { return static_cast<int32_t>(FChunks.size()); }
  // Nil outside 0 .. ChunkCount - 1.
  TChunk* Chunk(int32_t Index) const;
  // The first chunk of class T or of a class derived from it; nil when none.
  template <class T>
  T* FindChunk() const {
    for (const auto& C : FChunks)
      if (auto* Found = dynamic_cast<T*>(C.get())) return Found;
    return nullptr;
  }

  uint8_t GammaTable[256] = {};

 private:
  std::vector<std::unique_ptr<TChunk>> FChunks;
  bool FSeenImageData = false;
  TPngPixelTarget FTarget;
  TPngTargetRows FTargetRows;
  bool FIntoTarget = false;
  bool FPaletteExpanded = false;
  friend class TChunktRNS;
  friend class TChunkIDAT;
};

// Streamed image data is inflated by a fast inflater that hands damaged or cut data over to
// zlib (the result is zlib's, except for a Huffman code with lengths missing whose missing
// codes the data never uses: see TFastInflater); off, zlib reads it all. On by default; tests
// and benchmarks switch it to compare the two.
void SetPngFastInflate(bool On);

// Inflates the whole zlib stream Source[0 .. SourceSize) into Output. True at the stream's
// end; false, with zlib's message in ErrorText, for corrupt or cut-off data or when the
// output would pass MaxOutput bytes.
bool InflateBuffer(const uint8_t* Source, int64_t SourceSize, std::vector<uint8_t>& Output, std::string& ErrorText,
                   int64_t MaxOutput);
