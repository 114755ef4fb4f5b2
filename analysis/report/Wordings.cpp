#include "analysis/report/Wordings.h"

#include "analysis/check/StreamCheck.h"
#include "analysis/layer3/Layer3MainData.h"

namespace mpeg {

std::vector<const Wording*> everyWording() {
    std::vector<const Wording*> wordings = checkWordings();
    for (const Wording& fault : mainDataFaultWordings())
        wordings.push_back(&fault);
    return wordings;
}

} // namespace mpeg
