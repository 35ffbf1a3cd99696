#pragma once
// Readable class names of objects and exceptions, for messages and the leak report.
#include <string>
#include <typeinfo>

// The demangled name of a type without its namespaces, as written in the source ("TMemoryStream").
std::u16string DemangledClassName(const std::type_info& Type);
