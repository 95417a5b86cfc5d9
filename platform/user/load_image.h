// What LoadImageA keeps of the picture files it has loaded: each one's last good reading, which
// stands in while the file cannot be read, and the last reason told for it.
#pragma once

namespace platform {

// Forgets every file, as a new process knows none; for tests and the fuzzer, which run the
// program many times in one process.
void ForgetPictureFiles();

} // namespace platform
