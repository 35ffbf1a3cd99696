#pragma once
// The program's resource container ".xqres": the magic "XQRES0", resource records (a 32-bit
// length and that many bytes) and, at the end, an index followed by its 32-bit byte length.
// The index is a tree document with one section per resource type ("icogrp", "icon", or the
// type's name) whose keys are resource names and whose values are the records' offsets from
// the start of the file. A name starting with a digit or "_" is keyed with one "_" in front,
// so no key starts with a digit. All integers little-endian.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "imaging/loaders/ResSource.h"

class TXqResSource : public TResSource {
 public:
  using TResSource::TResSource;
  // Closes.
  void Dispose() override;

  // Closes what is open and attaches Stream (taking over the caller's reference with
  // OwnsStream, else adding one). True when the stream holds a container (at least 14 bytes,
  // the magic, an index length that fits between the magic and the end) and its index reads
  // as a tree document. On false the stream stays attached until Close.
  bool Open(TStream* Stream, bool OwnsStream);
  void Close();

  // Every key of the type's section, one leading "_" taken off; MaxCount is not used. A
  // missing section is added, empty, to the index in memory.
  TRef<TResList> ListResources(const TResType& Type, int32_t MaxCount) override;
  // The record named Name (not empty: asserted while a stream is attached) when the index
  // gives it a positive offset and the record's length and bytes end before the end of the
  // file; otherwise Bytes stays empty.
  void LoadResourceData(std::vector<uint8_t>& Bytes, const TResType& Type, const std::u16string& Name) override;

  TStream* Stream() const { return FStream.Get(); }
  TIniFile* Index() const { return FIndex.Get(); }

 private:
  TRef<TStream> FStream;
  TRef<TIniFile> FIndex;
};

// The index section of Type: "icogrp", "icon" or the type's name.
std::u16string XqResSection(const TResType& Type);
// The index key of a resource name: Name, with "_" in front when it starts with a digit or "_".
std::u16string XqResKey(const std::u16string& Name);
