#pragma once
// The set-up every user of poppler calls before it loads a document.

namespace orvi {

// Once per process, on the first call: poppler's messages are kept per thread instead of printed,
// and one tiny page is drawn on the calling thread. poppler makes the colour profiles that all its
// drawings share, without a lock, the first time anything is drawn; two threads drawing their
// first page at once free the same profile twice. Later calls return at once; a call made while
// the first one runs waits for it.
void prepare_poppler();

} // namespace orvi
