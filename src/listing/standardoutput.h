#pragma once
// Whether what a command printed really reached standard output: a full disk, a closed
// pipe or a closed standard output must not end a command as if all was printed.

// Writes out what is buffered; when standard output failed (now or earlier) says so on
// standard error and returns false.
bool StandardOutputWritten();

// A standard stream that is closed when the program starts is opened on /dev/null: no file
// the program opens later takes its number (a listing's archive would be "standard
// output"). Standard output and input are opened for reading only, so that a write to them
// fails as a write to a closed stream does and is told.
void KeepStandardStreamsTaken();
