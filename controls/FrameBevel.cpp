/*
 * Keeps a wrapper and its first child matched in size and position. A resize of the wrapper passes
 * inward through GetContentRect, and a resize of the content passes outward through GetOuterSize.
 * Since each change triggers notifications that would start the opposite one, Adjusting, MoveLock
 * and SizingContent mark which side is leading.
 */
#include "controls/FrameBevel.h"

TCreateBevelFunc BevelFunc = nullptr;

TFrameBevel::TFrameBevel(TDrawFrame* Frame) : TFrameControl(Frame) {}

void TFrameBevel::ChildAdded(TFrameControl* Child) {
  TFrameControl::ChildAdded(Child);
  // Later children are ordinary children and are not tracked while there is a content.
  if (Content || !Child) return;
  Content = Child;
  TEvents* E = Child->GetEvents();
  E->AddHandler(fcnResized, this);
  E->AddHandler(fcnDestroying, this);
  E->AddHandler(fcnMoved, this);
}

bool TFrameBevel::ContainsPoint(int32_t X, int32_t Y) {
  if (MouseTransparent) return false;
  return TFrameControl::ContainsPoint(X, Y);
}

void TFrameBevel::Resized() {
  TFrameControl::Resized();
  if (!BindSize) return;
  if (Adjusting) {
    Adjusting = 0;  // the resize came from the content
    return;
  }
  if (!Content) return;
  TRect R;
  GetContentRect(R, {Width, Height});
  // Placing the content reports a move, which would otherwise be taken for an outside move and
  // shift the whole bevel.
  ++MoveLock;
  try {
    Content->SetPosition(R.Left, R.Top);
  } catch (...) {
    --MoveLock;
    throw;
  }
  --MoveLock;
  // Likewise, the content's resize report is ignored while the bevel itself sets the size.
  SizingContent = 1;
  try {
    Content->SetSize(R.Right - R.Left, R.Bottom - R.Top);
  } catch (...) {
    SizingContent = 0;
    throw;
  }
  SizingContent = 0;
}

void TFrameBevel::HandleEvent(TRefObject* Sender, int32_t Code, void* Data) {
  TFrameControl::HandleEvent(Sender, Code, Data);
  if (!Content || Sender != Content) return;
  switch (Code) {
    case fcnDestroying:
      Content = nullptr;
      break;
    case fcnResized:
      if (SizingContent || !BindSize) break;
      {
        TPoint Offset{0, 0}, Size{0, 0};
        GetOuterSize({Content->Width, Content->Height}, Offset, Size);
        // Tells Resized, reached through SetSize, to leave the content at the size it was just
        // given.
        Adjusting = 1;
        SetSize(Size.X, Size.Y);
        // An unchanged size runs no Resized, which would have cleared the flag.
        Adjusting = 0;
      }
      break;
    case fcnMoved:
      if (!BindMove || Adjusting || MoveLock) break;
      {
        Adjusting = 1;
        TRect R;
        GetContentRect(R, {Width, Height});
        const TPoint At = Content->GetPosition();
        const TPoint Mine = GetPosition();
        // The bevel takes over the content's displacement: if the inner rectangle starts at (5, 5)
        // and the content moves to (12, 5), a bevel at (100, 50) goes to (107, 50) and the content
        // returns to (5, 5).
        SetPosition(Mine.X + At.X - R.Left, Mine.Y + At.Y - R.Top);
        ++MoveLock;
        Content->SetPosition(R.Left, R.Top);
        --MoveLock;
        Adjusting = 0;
      }
      break;
    default:
      break;
  }
}

void TDefFrameBevel::GetContentRect(TRect& R, TPoint Size) { R = {0, 0, Size.X, Size.Y}; }

void TDefFrameBevel::GetOuterSize(TPoint ContentSize, TPoint& Offset, TPoint& Size) {
  Offset = {0, 0};
  Size = ContentSize;
}

TFrameBevel* CreateDefFrameBevel(TDrawFrame* Frame) { return new TDefFrameBevel(Frame); }
