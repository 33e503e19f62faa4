// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vidmora {

// Makes whole a WAV file that was being written (header first, samples appended) and was cut
// anywhere after its header: the samples are what lies on the disk after the header of its
// 'data' chunk, down to whole blocks (nBlockAlign); the file is cut there and the sizes of the
// RIFF and of 'data' say so. True when the file is now a valid WAV file, also one without
// samples; false with Problem a short reason (no header, not a WAV file, cannot write).
bool RepairWaveFile(const std::string& fileName, std::string& problem);

} // namespace vidmora
