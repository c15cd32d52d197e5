/*
 * Turns the text of a shader definition's parameter into a type code and a shared value, and maps
 * the "ZARN_" ids of automatic parameters to their codes. createParamData stores a Number and a
 * Number3 alike in a Vector3. findAutoID builds its lookup table on the first call, from the fixed
 * codes plus the per-light steps.
 */
#include "ZarnGLSLProgramParam.h"

#include <cassert>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ZarnLogger.h"
#include "ZarnVector3.h"

namespace Zarnock {

namespace {

// Blank-separated pieces, empty ones included: "1 2 3 " is four pieces.
Vector3 parseNumber3(const String& value)
{
    const std::vector<String> pieces = value.split(" ");
    // Any other count, such as "1 2" giving two pieces, logs the count and yields a
    // default-constructed Vector3.
    if (pieces.size() != 3) {
        Logger::log("Error: A Number3 must have 3 values (%d provided)!\n",
                    static_cast<int>(pieces.size()));
        return Vector3();
    }
    return Vector3(std::atof(pieces[0].c_str()), std::atof(pieces[1].c_str()),
                   std::atof(pieces[2].c_str()));
}

std::map<std::string, int> buildAutoTable()
{
    std::map<std::string, int> table = {
        {"ZARN_MODELVIEWPROJ_MATRIX", AUTO_MODELVIEWPROJ_MATRIX},
        {"ZARN_MODELVIEW_MATRIX", AUTO_MODELVIEW_MATRIX},
        {"ZARN_MODELVIEW_INVERSE_MATRIX", AUTO_MODELVIEW_INVERSE_MATRIX},
        {"ZARN_EXPOSURE_LEVEL", AUTO_EXPOSURE_LEVEL},
        {"ZARN_CLEARCOLOR", AUTO_CLEARCOLOR},
        {"ZARN_AMBIENTCOLOR", AUTO_AMBIENTCOLOR},
    };
    for (int n = 0; n < AUTO_AREA_LIGHTS; ++n) {
        const std::string index = std::to_string(n);
        // Area light n takes two consecutive codes: n = 3 gives position 12 + 6 = 18 and colour 13
        // + 6 = 19.
        table["ZARN_AREA_LIGHT_POSITION_" + index] = AUTO_AREA_LIGHT_POSITION_0 + 2 * n;
        table["ZARN_AREA_LIGHT_COLOR_" + index] = AUTO_AREA_LIGHT_COLOR_0 + 2 * n;
    }
    for (int n = 0; n < AUTO_SPOT_LIGHTS; ++n) {
        const std::string index = std::to_string(n);
        // Spot light n steps by three: n = 1 gives position 33, colour 34 and direction 35, while
        // texture matrices step by one from 42, so spot light 3's matrix is 45.
        table["ZARN_SPOT_LIGHT_POSITION_" + index] = AUTO_SPOT_LIGHT_POSITION_0 + 3 * n;
        table["ZARN_SPOT_LIGHT_COLOR_" + index] = AUTO_SPOT_LIGHT_COLOR_0 + 3 * n;
        table["ZARN_SPOT_LIGHT_DIRECTION_" + index] = AUTO_SPOT_LIGHT_DIRECTION_0 + 3 * n;
        table["ZARN_SPOT_LIGHT_TEXTUREMATRIX_" + index] = AUTO_SPOT_LIGHT_TEXTUREMATRIX_0 + n;
    }
    return table;
}

}  // namespace

std::shared_ptr<void> GLSLProgramParam::createParamData(int* paramType, const String& typeName,
                                                        const String& value)
{
    assert(paramType);
    const std::string& type = typeName.getSTLString();
    if (type == "Number") {
        *paramType = PARAM_NUMBER;
        // Only x carries the Number; y and z are zero, so reading the same storage as a Number3
        // gives (x, 0, 0).
        return std::make_shared<Vector3>(std::atof(value.c_str()), 0, 0);
    }
    if (type == "Number3") {
        *paramType = PARAM_NUMBER3;
        return std::make_shared<Vector3>(parseNumber3(value));
    }
    *paramType = PARAM_NONE;
    return nullptr;
}

bool GLSLProgramParam::findAutoID(const String& id, int* autoID)
{
    // Built on the first call and reused by every later call.
    static const std::map<std::string, int> table = buildAutoTable();
    const auto found = table.find(id.getSTLString());
    // An unknown id leaves *autoID untouched.
    if (found == table.end())
        return false;
    *autoID = found->second;
    return true;
}

}  // namespace Zarnock
