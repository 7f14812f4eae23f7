#pragma once

// Writing straight into a memory stream's own buffer, for writers that produce much text in small pieces
// and would otherwise copy all of it a second time. Internal to qvcore.

class cStream;

namespace qv::stream {

// Room for at least n bytes at the stream's position, when the stream is a memory stream with a buffer
// of its own (grown as it needs); available tells how much there is. The caller writes there and keeps
// what it wrote with keepRoom before any other call on the stream. Null for any other stream.
[[nodiscard]] char* takeRoom(cStream* stream, int n, int& available);
// Keeps n bytes written at the room taken last, as a write of them would have.
void keepRoom(cStream* stream, int n);

} // namespace qv::stream
