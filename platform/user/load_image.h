// What LoadImageA keeps of the picture files it has loaded: each one's last good reading, which
// stands in while the file cannot be read, and the last reason told for it; and which files the
// program's two pictures are.
#pragma once

#include <string>

namespace platform {

// The files a person named for the program's two pictures: `first` stands for bmp1.bmp and
// `second` for bmp2.bmp, each as given (a path from the current folder, or a full one), and each
// is named as given in what is told of it. Without this, those are files of their own names.
void NamePictureFiles(std::string first, std::string second);

// Refuses every picture file, telling `reason` once: the pictures were named in a way that
// names no two (three files, say), and the start is to fail as for a picture that is missing.
void RefusePictureFiles(std::string reason);

// Forgets every file and what the pictures were named as, as a new process knows none; for
// tests and the fuzzer, which run the program many times in one process.
void ForgetPictureFiles();

} // namespace platform
