#pragma once
// The show a command line names by a plain argument, and the argument the user meant as a show
// that the rule does not take, so that a refusal names what was typed rather than the player's
// own file.
#include <string>
#include <vector>

class TStringList;

// The extensions of show files, in the order the open dialog's filter lists them.
const std::vector<std::u16string>& ShowFileExtensions();

// What the tokens after the program name say about the show to open.
struct TShowArgument {
  // The first token that does not begin with "-" and has a show's extension; empty when none.
  std::u16string Show;
  // The first token meant as a show that the rule does not take: a plain argument without a
  // show's extension ("show.dat"), or a token with one that begins with "-" and is therefore
  // read as an option ("-dash.vykav"). Values of the options that take one, the exact tokens
  // "/s" and "/S" and other options are not meant as shows. Empty when none.
  std::u16string Refused;
  // Refused begins with "-".
  bool RefusedAsOption = false;
};
TShowArgument FindShowArgument(TStringList& Tokens);

// The error text for Argument.Refused: why it is not opened, a line break (CR) and the token
// in double quotes.
std::u16string RefusedArgumentText(const TShowArgument& Argument);
