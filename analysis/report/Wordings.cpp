/*
 * Collects pointers to the wordings of the check, the main data faults, the report, the map and
 * the repair into one flat list, copying no wording.
 */
#include "analysis/report/Wordings.h"

#include "analysis/check/StreamCheck.h"
#include "analysis/layer3/Layer3MainData.h"
#include "analysis/repair/RepairCode.h"
#include "analysis/repair/RepairWords.h"
#include "analysis/report/ReportText.h"
#include "analysis/walk/FileMap.h"

namespace mpeg {

std::vector<const Wording*> everyWording() {
    std::vector<const Wording*> wordings = checkWordings();
    // Taken by reference because the list keeps each element's address; the address of a loop copy
    // would dangle.
    for (const Wording& fault : mainDataFaultWordings())
        wordings.push_back(&fault);
    for (const Wording* words : reportWordings())
        wordings.push_back(words);
    for (const Wording* words : mapWordings())
        wordings.push_back(words);
    for (const RepairCodeRow& row : repairCodeTable())
        wordings.push_back(&row.reason);
    wordings.insert(wordings.end(), repairwords::All.begin(), repairwords::All.end());
    return wordings;
}

} // namespace mpeg
