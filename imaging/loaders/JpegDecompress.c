/*
 * Runs libjpeg over one memory buffer in fixed steps: create, optionally read the header, set up,
 * start, rows, finish, destroy. TJpegDecompress carries all state from step to step. Each step
 * that reads or decodes arms its own setjmp first, because a jump target dies with the function
 * that set it. The callbacks get only libjpeg's structs and find their own data by casting.
 */
#include "imaging/loaders/JpegDecompress.h"

#include <setjmp.h>
#include <stdio.h> /* jpeglib.h needs FILE */
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>

/* Greyscale output is quantised to this many levels. */
enum { GreyLevels = 236 };

/* Pub must stay the first member: ErrorExit casts libjpeg's pointer to it back to the whole
   struct. The source and progress managers below rely on the same layout. */
typedef struct {
  struct jpeg_error_mgr Pub;
  jmp_buf Jump;
  int Code;
} TErrorMgr;

/* The whole data in one buffer: libjpeg's fast Huffman decoding needs a few kilobytes ahead. */
typedef struct {
  struct jpeg_source_mgr Pub;
  const JOCTET* Data;
  size_t Size;
} TSourceMgr;

typedef struct {
  struct jpeg_progress_mgr Pub;
  TJpegProgressProc Progress;
  void* Opaque;
} TProgressMgr;

struct TJpegDecompress {
  struct jpeg_decompress_struct Info;
  TErrorMgr Error;
  TSourceMgr Source;
  TProgressMgr Progress;
  /* Set once libjpeg's struct exists, so that destroying knows whether to release it. */
  int Created;
  int HeaderRead; /* jpeg_read_header succeeded: libjpeg allows it once per image */
};

static void ErrorExit(j_common_ptr Info) {
  TErrorMgr* Error = (TErrorMgr*)Info->err;
  /* Kept apart from msg_code, which libjpeg resets and warnings overwrite. */
  Error->Code = Error->Pub.msg_code;
  longjmp(Error->Jump, 1);
}
static void EmitMessage(j_common_ptr Info, int Level) {
  (void)Info;
  (void)Level;
}
static void OutputMessage(j_common_ptr Info) { (void)Info; }
/* Leaves an empty string, so the buffer is terminated whatever it held. */
static void FormatMessage(j_common_ptr Info, char* Buffer) {
  (void)Info;
  Buffer[0] = 0;
}
static void ResetErrorMgr(j_common_ptr Info) {
  Info->err->num_warnings = 0;
  Info->err->msg_code = 0;
}

/* libjpeg calls this when it starts reading the header. The whole file is offered at once, so a
   refill is asked for only when the data has run out. */
static void InitSource(j_decompress_ptr Info) {
  TSourceMgr* Src = (TSourceMgr*)Info->src;
  Src->Pub.next_input_byte = Src->Data;
  Src->Pub.bytes_in_buffer = Src->Size;
}
static void TermSource(j_decompress_ptr Info) { (void)Info; }

static boolean FillInputBuffer(j_decompress_ptr Info) {
  /* A premature end: an end-of-image marker lets libjpeg finish what it has. */
  static const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};
  WARNMS(Info, JWRN_JPEG_EOF);
  Info->src->next_input_byte = EndOfImage;
  Info->src->bytes_in_buffer = 2;
  /* TRUE means that bytes are available; FALSE would suspend decoding. */
  return TRUE;
}

static void SkipInputData(j_decompress_ptr Info, long Count) {
  struct jpeg_source_mgr* Src = Info->src;
  if (Count <= 0) return;
  /* A skip past the end, such as 60 bytes with 50 left, goes straight to the end marker instead of
     moving the pointer out of the buffer. */
  if ((size_t)Count > Src->bytes_in_buffer) {
    FillInputBuffer(Info);
    return;
  }
  Src->next_input_byte += Count;
  Src->bytes_in_buffer -= (size_t)Count;
}

static void ProgressMonitor(j_common_ptr Info) {
  TProgressMgr* P = (TProgressMgr*)Info->progress;
  /* The monitor is installed even when the caller gave no callback. */
  if (P->Progress)
    P->Progress(P->Opaque, P->Pub.pass_counter, P->Pub.pass_limit, P->Pub.completed_passes, P->Pub.total_passes);
}

static int CreateDecompress(TJpegDecompress* D) {
  if (setjmp(D->Error.Jump)) return 0;
  jpeg_create_decompress(&D->Info);
  return 1;
}

TJpegDecompress* JpegDecompressCreate(const uint8_t* Data, size_t Size) {
  TJpegDecompress* D = (TJpegDecompress*)calloc(1, sizeof(TJpegDecompress));
  if (!D) return NULL;
  /* The error manager comes before creation, which can already fail through it. jpeg_std_error
     fills in defaults, so the overrides must follow it. */
  D->Info.err = jpeg_std_error(&D->Error.Pub);
  D->Error.Pub.error_exit = ErrorExit;
  D->Error.Pub.emit_message = EmitMessage;
  D->Error.Pub.output_message = OutputMessage;
  D->Error.Pub.format_message = FormatMessage;
  D->Error.Pub.reset_error_mgr = ResetErrorMgr;
  if (!CreateDecompress(D)) {
    jpeg_destroy_decompress(&D->Info);
    free(D);
    return NULL;
  }
  D->Created = 1;
  D->Source.Data = Data;
  D->Source.Size = Size;
  D->Source.Pub.init_source = InitSource;
  D->Source.Pub.fill_input_buffer = FillInputBuffer;
  D->Source.Pub.skip_input_data = SkipInputData;
  D->Source.Pub.resync_to_restart = jpeg_resync_to_restart;
  D->Source.Pub.term_source = TermSource;
  /* Assigned after creation, because jpeg_create_decompress clears the struct except for err and
     client_data. */
  D->Info.src = &D->Source.Pub;
  return D;
}

void JpegDecompressDestroy(TJpegDecompress* D) {
  if (!D) return;
  if (D->Created) jpeg_destroy_decompress(&D->Info);
  free(D);
}

/* Stays 0 from calloc until ErrorExit stores a code. */
int JpegDecompressErrorCode(const TJpegDecompress* D) { return D->Error.Code; }

int JpegTooBigErrorCode(void) { return JERR_IMAGE_TOO_BIG; }

/* Leaves the output size alone; only JpegDecompressSetup fills it in. */
static void DescribeHeader(const struct jpeg_decompress_struct* Info, TJpegHeader* Header) {
  Header->Width = Info->image_width;
  Header->Height = Info->image_height;
  Header->Components = Info->num_components;
  Header->ColorSpace = (int)Info->jpeg_color_space;
  Header->Grayscale = Info->jpeg_color_space == JCS_GRAYSCALE;
}

int JpegDecompressReadHeader(TJpegDecompress* D, TJpegHeader* Header) {
  if (setjmp(D->Error.Jump)) return 0;
  jpeg_read_header(&D->Info, TRUE);
  D->HeaderRead = 1;
  DescribeHeader(&D->Info, Header);
  return 1;
}

int JpegDecompressSetup(TJpegDecompress* D, const TJpegDecodeOptions* Options, TJpegHeader* Header) {
  if (setjmp(D->Error.Jump)) return 0;
  D->Progress.Pub.progress_monitor = ProgressMonitor;
  D->Progress.Progress = Options->Progress;
  D->Progress.Opaque = Options->ProgressOpaque;
  D->Info.progress = &D->Progress.Pub;
  if (!D->HeaderRead) jpeg_read_header(&D->Info, TRUE);
  D->HeaderRead = 1;
  DescribeHeader(&D->Info, Header);
  /* These options must follow the header, since reading it resets them to libjpeg's defaults.
     Sizes round up: with ScaleDenom 8, 1001 x 600 gives 126 x 75. */
  D->Info.scale_num = 1;
  D->Info.scale_denom = (unsigned int)Options->ScaleDenom;
  D->Info.do_block_smoothing = Options->Smoothing ? TRUE : FALSE;
  if (D->Info.jpeg_color_space == JCS_GRAYSCALE) D->Info.out_color_space = JCS_GRAYSCALE;
  else D->Info.out_color_space = JCS_EXT_BGR;
  if (D->Info.out_color_space == JCS_GRAYSCALE) {
    D->Info.quantize_colors = TRUE;
    D->Info.desired_number_of_colors = GreyLevels;
  }
  jpeg_calc_output_dimensions(&D->Info);
  Header->OutputWidth = D->Info.output_width;
  Header->OutputHeight = D->Info.output_height;
  return 1;
}

int JpegDecompressStart(TJpegDecompress* D, TJpegOutput* Output) {
  int I, C;
  if (setjmp(D->Error.Jump)) return 0;
  jpeg_start_decompress(&D->Info);
  Output->Width = D->Info.output_width;
  Output->Height = D->Info.output_height;
  Output->Components = D->Info.output_components;
  Output->ColorCount = 0;
  if (D->Info.quantize_colors && D->Info.colormap) {
    const int Count = D->Info.actual_number_of_colors < 256 ? D->Info.actual_number_of_colors : 256;
    /* The colour map is indexed by component, then by colour. Greyscale has only component 0,
       which is repeated, so a level of 128 becomes 128, 128, 128. */
    for (I = 0; I < Count; ++I)
      for (C = 0; C < 3; ++C)
        Output->Palette[I][C] = D->Info.colormap[D->Info.out_color_components == 1 ? 0 : C][I];
    Output->ColorCount = Count;
  }
  return 1;
}

int JpegDecompressRows(TJpegDecompress* D, uint8_t* const* Rows) {
  if (setjmp(D->Error.Jump)) return 0;
  /* One call may deliver fewer rows than asked for, so each round continues from libjpeg's own row
     counter. A result of 0 leaves the loop, which would otherwise spin without progress. */
  while (D->Info.output_scanline < D->Info.output_height) {
    const JDIMENSION Line = D->Info.output_scanline;
    if (jpeg_read_scanlines(&D->Info, (JSAMPARRAY)(Rows + Line), D->Info.output_height - Line) == 0) break;
  }
  return 1;
}

/* Belongs after all rows are read: libjpeg raises an error when output lines are still
   outstanding. */
int JpegDecompressFinish(TJpegDecompress* D) {
  if (setjmp(D->Error.Jump)) return 0;
  jpeg_finish_decompress(&D->Info);
  return 1;
}
