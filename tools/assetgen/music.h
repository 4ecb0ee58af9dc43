// The show's music: an original XM module, composed and synthesised here
// on the form that the show's table gives it.
#pragma once
#include "core/show.h"

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// The bytes of the module file for theShow; stops the generator with the
// reason if its music cannot follow the show (showForm).
std::vector<uint8_t> encodeMusic();

// The same for `show` (stopGenerator).
std::vector<uint8_t> encodeMusicFor(const Show& show);

// The bytes of the module for `show`; false with the reason in `error`
// (naming the entry or chapter) if its music cannot follow it.
bool composeMusic(const Show& show, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace assetgen
