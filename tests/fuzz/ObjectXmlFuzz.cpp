// XML object trees. As with every caller, the entries are cleared by hand:
// the tree leaves them to its owner.
#include "FuzzInput.h"
#include "ZarnObject.h"

using namespace Zarnock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Object tree;
    tree.loadFromXML(fuzz::writeInput("input.xml", data, size));
    tree.root.Clear();
    return 0;
}
