#pragma once

// The Access reader reads one file that the program names, and a damaged or crafted file
// may take over the library reading it. Once that file is open the reader gives up, for
// good, every way to reach anything else: no new file of any kind (nor a link, a rename or
// a removal), no socket, no other program, no tracing of another process. What it holds
// open (the file, its pipes to the program) it keeps.
namespace zazo::mdbsandbox {

// Installs the seccomp filter (libseccomp) on this process and the threads it starts
// afterwards; the calls it takes away fail with EACCES. False when the kernel refuses
// the filter.
bool confineToOpenFiles();

} // namespace zazo::mdbsandbox
