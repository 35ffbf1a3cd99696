#pragma once
/* The C frame around libjpeg's decompressor. libjpeg reports a fatal error through its error
 * manager, which must not return: here it jumps (longjmp) back into the entry function of
 * JpegDecompress.c that made the library call, and that function returns 0. Only C frames lie
 * between the jump and its target; C++ callers look at the message code after the return and
 * raise their own exception. Warnings are ignored, so damaged data decodes as far as libjpeg
 * gets. The progress callback is called from inside libjpeg and must never raise. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* libjpeg's progress: PassCounter of PassLimit units of the current pass done, CompletedPasses
 * of TotalPasses passes done. */
typedef void (*TJpegProgressProc)(void* Opaque, long PassCounter, long PassLimit, int CompletedPasses,
                                  int TotalPasses);

typedef struct TJpegDecompress TJpegDecompress;

/* What the header says. */
typedef struct {
  uint32_t Width;
  uint32_t Height;
  int Components;  /* components in the file */
  int ColorSpace;  /* libjpeg's J_COLOR_SPACE of the file */
  int Grayscale;   /* the file is greyscale */
  uint32_t OutputWidth;   /* the size a decode gives with the options (JpegDecompressSetup) */
  uint32_t OutputHeight;
} TJpegHeader;

typedef struct {
  int ScaleDenom;  /* 1, 2, 4 or 8 */
  int Smoothing;   /* block smoothing of progressive images */
  TJpegProgressProc Progress;  /* or NULL */
  void* ProgressOpaque;
} TJpegDecodeOptions;

/* The decoded image: colour pixels as blue, green, red bytes; greyscale as one byte each,
 * quantised to at most 236 levels, with the palette (blue, green, red) of those levels. */
typedef struct {
  uint32_t Width;
  uint32_t Height;
  int Components;
  int ColorCount;  /* palette entries used, 0 without a palette */
  uint8_t Palette[256][3];
} TJpegOutput;

/* A new decompressor reading the Size bytes at Data in place (they must stay until it is
 * destroyed); at their end it sees an end-of-image marker. NULL when libjpeg could not start. */
TJpegDecompress* JpegDecompressCreate(const uint8_t* Data, size_t Size);
void JpegDecompressDestroy(TJpegDecompress* D);
/* libjpeg's message code of the fatal error that made the last call fail. */
int JpegDecompressErrorCode(const TJpegDecompress* D);
/* libjpeg's message code for an image larger than it decodes. */
int JpegTooBigErrorCode(void);

/* Each step returns 1 on success and 0 when libjpeg failed; after a failure only
 * JpegDecompressDestroy may follow. */
/* Reads the header (an image is required). */
int JpegDecompressReadHeader(TJpegDecompress* D, TJpegHeader* Header);
/* Reads the header (unless JpegDecompressReadHeader has) and sets the decoding options: greyscale output quantised to 236 levels,
 * any other output as blue, green, red. The header then tells the output size, before any
 * pixel memory is taken. */
int JpegDecompressSetup(TJpegDecompress* D, const TJpegDecodeOptions* Options, TJpegHeader* Header);
/* Starts decoding (a progressive file is read whole here) and describes the output. */
int JpegDecompressStart(TJpegDecompress* D, TJpegOutput* Output);
/* Decodes the output rows into Rows[0 .. output height - 1], top row first. */
int JpegDecompressRows(TJpegDecompress* D, uint8_t* const* Rows);
int JpegDecompressFinish(TJpegDecompress* D);

#ifdef __cplusplus
}
#endif
