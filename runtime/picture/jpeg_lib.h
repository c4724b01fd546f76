// SPDX-License-Identifier: GPL-3.0-or-later
// jpeglib.h uses size_t and FILE without including their headers.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>
