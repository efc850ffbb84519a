#pragma once
// Whether a text can serve as a file name. 0 means it can; otherwise the code says why not:
// -1 no text, an empty one, or one of 256 bytes or more (no terminator within the first 256);
// the value of the first forbidden byte (a control character or one of " * / : < > ? \ |);
// 46 a text of dots only; -2 .. -24 a reserved device name (CLOCK$, AUX, CON, NUL, PRN,
// COM1-COM9, LPT1-LPT9) before the first dot, in any case. A text that starts with a dot
// is accepted. Double-byte characters are accepted whole, whatever their trail byte.
int GetFileNameError(const char* text);
