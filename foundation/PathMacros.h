#pragma once
// Path macros: names in percent signs ("%APPPATH%", "%TEMP%") that folder names carry,
// expanded by built-in values, registered macros and environment variables, and the
// normalisation of such paths against the program's folder. Positions are 1-based.
#include <cstdint>
#include <string>

// The next macro token of Text from Pos: with Search anywhere from Pos, without it only a
// token that starts Text (at Pos 1). True with Token ("%NAME%", case-folded when Folded) and
// Pos after its closing "%"; false (Pos past the end) when there is no closing "%".
bool FindPathMacro(const std::u16string& Text, int32_t& Pos, std::u16string& Token, bool Folded, bool Search);
// Replaces every macro of Text that has a value (only one at the very start when
// OnlyAtStart); inserted values are not scanned again. True when anything was replaced.
bool ExpandPathMacros(std::u16string& Text, bool OnlyAtStart);
// The value of "%NAME%" (or "NAME"), with or without a trailing "/", empty when it has none.
// Built-in, in this order: TEMP (GetTempFolder), TARGETOS ("Win64"), APPNAME, APPPATH,
// EXENAME, APPDATA (XDG config home), LOCALAPPDATA (XDG data home), PROGRAMDATA (the first
// XDG data folder). SYSTEMROOT has no built-in value here. Then registered macros, then
// environment variables.
std::u16string GetPathMacroValue(const std::u16string& Name, bool TrailingBackslash);

// Registers Name (with or without its percent signs) with Value, replacing an earlier value.
// With CheckFolder, Value is normalised first and only an existing folder is registered.
bool RegisterPathMacro(const std::u16string& Name, const std::u16string& Value, bool CheckFolder);
// Index of Name in the macro table (compared without regard to case), -1 when missing;
// with Create a missing name is added with an empty value.
int32_t FindRegisteredMacro(const std::u16string& Name, bool Create);
bool GetRegisteredMacro(const std::u16string& Name, std::u16string& Value);

// "\" to "/", macros expanded anywhere, then made absolute against the program's folder.
void NormalizePath(std::u16string& P);
std::u16string NormalizePathTo(const std::u16string& P);
// P resolved against the program's folder.
std::u16string ExpandAppRelativePath(const std::u16string& P);

// Base folder of a developer tree, searched for built-in data: "%XQROOT%/VykX/Main/".
std::u16string MainDevFolder();
// Registers "%LIBPATH%" as "%XQROOT%/VykX/Common" when that folder exists. Part of
// InitializeFileStreams.
void RegisterBuiltInPathMacros();
