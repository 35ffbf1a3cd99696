#pragma once
// Reading JSON text into a tree: the builder that turns the reader's reports into
// TJSONItem values, and ParseJSON, which runs both. The tree keeps numbers rewritten:
// integers in plain decimal (0 when outside the 32-bit range), floats with at most 8
// fraction digits.
#include <cstdint>
#include <string>

#include "foundation/ByteString.h"
#include "foundation/JSON.h"
#include "foundation/JSONParser.h"
#include "foundation/Ref.h"

// Builds a tree with one root from the reader's reports.
class TJSONBuilder : public TCustomJSONBuilder {
 public:
  void Dispose() override;

  int32_t BeginList(const TByteString& Name, bool IsObject) override;
  void EndList() override;
  void AddValue(const TByteString& Name, const TByteString& Text, uint8_t Kind) override;
  // Frees what was built and starts again.
  void Reset();

  // The first item built; the builder's reference goes with it.
  TRef<TJSONItem> TakeRoot() { return std::move(FRoot); }

 private:
  // Adds Item to the open list, or makes it the root.
  void Place(const TByteString& Name, TRef<TJSONItem> Item);

  TJSONList* FCurrent = nullptr;  // the list receiving items; nil before the first list
  TRef<TJSONItem> FRoot;
  int32_t FDepth = 0;  // lists open
};

// The tree of Text, or nil when Text is empty or not readable; ErrorText, when given,
// receives the reader's message (empty for an empty Text).
TRef<TJSONItem> ParseJSON(const TByteString& Text, std::u16string* ErrorText = nullptr);
