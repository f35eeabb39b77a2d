// PNG files for screenshots and the tests' golden images (RGBA8, row-major).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool VIHostWritePng(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height);
// False (with a message) for a missing or damaged file.
bool VIHostReadPng(const std::string& path, std::vector<uint8_t>* rgba, uint32_t* width,
                   uint32_t* height);
