/*
 * Starts the hook on a function answering nil, so it can be called before any vectorizer is
 * installed.
 */
#include "text/Vectorizer.h"

TRef<TVectorizer> NoVectorizer() { return nullptr; }
TGetVectorizerFunc GetVectorizer = NoVectorizer;
