/*
 * Defines the shared text defaults, which initialisers of globals in other files cannot rely on.
 */
#include "text/TextParams.h"

#include "imaging/Colors.h"

const std::u16string DefaultText = u"Text";

const TTextParams DefaultTextParams{u"Arial", 0, 1, 0, 0xFFFFFFFFu, 1.0, 1.0, TFloatPoint{0, 0}};

const TFontParams DefaultFontParams = MakeFontParams(u"Arial", 72.0f, 0, BlackTextColor, WhiteTextColor, true);
