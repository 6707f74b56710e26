#ifndef NUBESKO_MOC_CLASSDEF_H
#define NUBESKO_MOC_CLASSDEF_H

#include <string>
#include <vector>

namespace Moc {

enum class Access { Private, Protected, Public };

struct ArgumentDef {
    std::string type;       // as written, blanks between tokens only where needed
    std::string normalized; // the type as it appears in the signature
};

struct FunctionDef {
    std::string name;
    std::string returnType;
    std::vector<ArgumentDef> arguments;
    Access access { Access::Public };
    bool isConst { false };
    int line { 0 };

    // "name(type1,type2)", normalised as the runtime normalises a connect() argument.
    std::string signature() const;
};

struct ClassDef {
    std::string name;          // as written in the class head
    std::string qualifiedName; // with the enclosing namespaces, for the generated definitions
    std::string superClass;    // the first base, as written
    std::vector<FunctionDef> signalList;
    std::vector<FunctionDef> slotList;
    int line { 0 };
};

}

#endif
