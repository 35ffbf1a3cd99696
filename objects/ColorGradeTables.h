#pragma once
// The colour-grade lookup tables as bitmaps: a 32 x 32 x 32 table stored as 32 x 1024 pixels
// (column c of row 32a + b is entry (a, b, c); index n stands for the level 8n + n div 4), the
// YUV-to-RGB table, the grey ramp, and the two process-wide tables video frames are graded
// with. The identity tables are imaging/ColorProfile.h's FillIdentityColorLookup ("R8G8B8")
// and FillIdentityTable32 (4 bytes a pixel).
#include <cstdint>

#include "foundation/Ref.h"
#include "imaging/SysBitmap.h"
#include "media/FrameSource.h"

class TColorProfile;

// A 32 x 1024 table of 4 bytes a pixel whose slowest index is luma and whose others are the
// two colour differences: the conversion of Matrix for planes of the limited range (luma 16 ..
// 235, chroma 16 .. 240) or the full range, alpha 255.
void FillYUVTable(TSysBitmap& Table, TYUVMatrix Matrix = TYUVMatrix::BT601, bool FullRange = false);
// The colour differences (0 .. 255) of the colour (R, G, B) (0 .. 255) in planes of Matrix and
// range: the inverse of the table's conversion.
void ChromaOfColor(TYUVMatrix Matrix, bool FullRange, double R, double G, double B, double& U, double& V);
// Every row of a 4-byte bitmap (256 wide) holds the levels 0 .. 255, alpha 255.
void FillGreyRamp(TSysBitmap& Ramp);

// The shared table for video frames: the identity (RGB) or the YUV table of Matrix and range
// (not RGB), converted from the built-in "sRGB" or "YUVsRGB" profile into Profile (nil: the
// output profile; no profile at all while colour management is off). Each kind has a table of
// its own, made again only when the profile changes. The answer is a counted reference: the
// table stays readable when another request replaces the slot's. Any thread;
// InitializeObjects must have run.
TRef<TSysBitmap> GetSharedColorTable(bool RGB, TYUVMatrix Matrix, bool FullRange, TColorProfile* Profile);

// Made by InitializeObjects, released by FinalizeObjects.
void InitializeSharedColorTables();
void FinalizeSharedColorTables();
