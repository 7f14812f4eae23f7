#pragma once

// The vendor's web host: written into the settings file the 3ds Max plug-in reads, and home of the
// product pages the front ends link to.
inline constexpr const char* kVendorWebHost = "www.qelvo.com";
