#ifndef NUBESKO_MOC_NORMALIZE_H
#define NUBESKO_MOC_NORMALIZE_H

#include <string>

namespace Moc {

// The signature text that the runtime compares when it connects: every run of blanks is
// dropped, except that one space stays between two identifier characters ("unsigned int").
// The runtime has its own copy of this rule (QMetaObject's normalisation); the moc's tests
// check that both agree, since a difference would make connect() miss generated entries.
std::string normalizeSignature(const std::string& text);

}

#endif
