#pragma once
// Writers of the program's resource container ".xqres" (imaging/loaders/XqResSource.h) and of
// the icon-group payloads it holds, for the icon generator and for tests that need
// containers. Keys are written as given: the caller applies the container's key rule.
#include <cstdint>
#include <string>
#include <vector>

// One record: the index section and key it is listed under, and its payload.
struct TXqResRecord {
  std::string Section;
  std::string Key;
  std::string Payload;
};

// Little-endian bytes of a value of Size bytes.
inline std::string XqResLE(uint32_t V, int Size) {
  std::string S;
  for (int I = 0; I < Size; ++I) S += static_cast<char>((V >> (8 * I)) & 0xFF);
  return S;
}

// "XQRES0", the records in order (each a 32-bit length and the payload), the index (sections
// in the order they first appear, CR LF line ends) and the index's length.
inline std::string XqResContainer(const std::vector<TXqResRecord>& Records) {
  std::string Out = "XQRES0";
  std::vector<std::string> Sections;
  std::vector<std::string> Lines;  // the key lines of each section
  for (const TXqResRecord& R : Records) {
    size_t S = 0;
    while (S < Sections.size() && Sections[S] != R.Section) ++S;
    if (S == Sections.size()) {
      Sections.push_back(R.Section);
      Lines.emplace_back();
    }
    Lines[S] += R.Key + "=" + std::to_string(Out.size()) + "\r\n";
    Out += XqResLE(static_cast<uint32_t>(R.Payload.size()), 4) + R.Payload;
  }
  std::string Index;
  for (size_t S = 0; S < Sections.size(); ++S) Index += "[" + Sections[S] + "]\r\n" + Lines[S];
  return Out + Index + XqResLE(static_cast<uint32_t>(Index.size()), 4);
}

// One entry of an icon group: sides of 256 are written as 0.
struct TXqIconEntry {
  int32_t Width;
  int32_t Height;
  uint16_t BitCount;
  uint32_t BytesInRes;
  uint16_t Id;
};

// An icon group's payload: reserved 0, Type, the count, then 14 bytes per entry.
inline std::string IconGroupPayload(const std::vector<TXqIconEntry>& Entries, uint16_t Type = 1) {
  std::string P = XqResLE(0, 2) + XqResLE(Type, 2) + XqResLE(static_cast<uint32_t>(Entries.size()), 2);
  for (const TXqIconEntry& E : Entries) {
    P += static_cast<char>(E.Width & 0xFF);
    P += static_cast<char>(E.Height & 0xFF);
    P += std::string(2, '\0');  // colour count, reserved
    P += XqResLE(1, 2) + XqResLE(E.BitCount, 2) + XqResLE(E.BytesInRes, 4) + XqResLE(E.Id, 2);
  }
  return P;
}
