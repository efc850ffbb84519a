#pragma once
// Damage made on purpose to the store in the current folder, as a failing disk makes it: one byte
// of one enciphered page changed, so that the whole block of the cipher around it reads as noise.
#include <string>

namespace storedamage {

// Damages the page that holds `needle` once deciphered, in the block that holds the needle, with a
// change whose noise has a zero byte in it (the map reader takes most other noise inside a tag as
// part of a value; a zero byte ends the text, which no reading gets past). `atLink` damages the
// page's first block instead (an overflow page's link to the next page of its chain). The page's
// number, 0 when no page holds the needle.
int DamagePageHolding(const std::string& needle, bool atLink = false);

} // namespace storedamage
