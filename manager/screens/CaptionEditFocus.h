#pragma once
class TCaptionEdit;

// A caption edit that receives the focus because its window became active
// (at program start the first box of the tab order does) keeps showing its
// caption, and what the user types then lands after the caption. This makes
// such a box empty itself as it does for any other focus move.
void EmptyCaptionOnWindowFocus(TCaptionEdit* poEdit);
