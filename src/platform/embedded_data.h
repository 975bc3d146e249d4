// The data files carried inside the binary (generated at build time from data/).
#pragma once

struct EmbeddedFile {
  const char* name;
  const unsigned char* bytes;
  unsigned long size;
};

// Ends with an entry whose name is null.
extern const EmbeddedFile embedded_files[];
