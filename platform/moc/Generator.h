#ifndef NUBESKO_MOC_GENERATOR_H
#define NUBESKO_MOC_GENERATOR_H

#include "ClassDef.h"

#include <string>
#include <vector>

namespace Moc {

// Writes the C++ source for the classes of one header: per class its slot and signal
// tables, its QMetaObject, metaObject(), className(), qt_static_invoke() and one body per
// signal (the contract is described in qmetaobject.h and fixed by the golden files).
class Generator {
public:
    // `includePath` is written into the #include as it stands; `sourceName` only names the
    // header in the leading comment.
    Generator(std::string includePath, std::string sourceName);

    std::string generate(const std::vector<ClassDef>& classes) const;

private:
    void writeClass(std::string& out, const ClassDef& def) const;

    std::string m_includePath;
    std::string m_sourceName;
};

}

#endif
