// Raw samples: any file that no other reader takes, every byte PCM in the
// sample-file convention, no header, no loop. The unlink writes them as
// .PC8 files.
#pragma once

#include "formats/sample_table.h"

namespace korvex {

const SampleReader& raw_reader();
const SampleWriter& pc8_writer();

}  // namespace korvex
