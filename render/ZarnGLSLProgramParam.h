// One parameter that a shader definition declares for a GLSL program: a user
// value found by its uniform name, with a default, or an automatic value named
// by a fixed code. Records are copied by value; the copies share the default
// value, which lives as long as the last of them. No GL.
#pragma once

#include <memory>

#include "ZarnString.h"

namespace Zarnock {

// How a parameter's value is laid out and uploaded.
enum GLSLParamType : int {
    PARAM_NONE = 0,     // no value; never uploaded
    PARAM_NUMBER = 1,   // one Number, uploaded with glUniform1f
    PARAM_NUMBER3 = 2,  // a Vector3, uploaded with glUniform3f
};

// Codes of automatic parameters. The numbers are fixed by the "ZARN_" ids of
// the shader definitions; the light codes step per light index.
enum GLSLAutoParam : int {
    AUTO_MODELVIEWPROJ_MATRIX = 0,
    AUTO_MODELVIEW_MATRIX = 2,
    AUTO_MODELVIEW_INVERSE_MATRIX = 3,
    AUTO_EXPOSURE_LEVEL = 7,
    AUTO_CLEARCOLOR = 10,
    AUTO_AMBIENTCOLOR = 11,
    AUTO_AREA_LIGHT_POSITION_0 = 12,       // + 2n for area light n
    AUTO_AREA_LIGHT_COLOR_0 = 13,          // + 2n for area light n
    AUTO_SPOT_LIGHT_POSITION_0 = 30,       // + 3n for spot light n
    AUTO_SPOT_LIGHT_COLOR_0 = 31,          // + 3n for spot light n
    AUTO_SPOT_LIGHT_DIRECTION_0 = 32,      // + 3n for spot light n
    AUTO_SPOT_LIGHT_TEXTUREMATRIX_0 = 42,  // + n for spot light n
};

// Lights the automatic ids can name.
constexpr int AUTO_AREA_LIGHTS = 8;
constexpr int AUTO_SPOT_LIGHTS = 4;

struct GLSLProgramParam {
    // The value a parameter type name and value text make: a Number for
    // "Number", a Vector3 for "Number3", none for any other type name. The
    // type code is written to paramType. Every value is stored in a Vector3
    // whose x holds a single Number, so a value made for one type and read as
    // the other never reads past its storage.
    static std::shared_ptr<void> createParamData(int* paramType, const String& typeName,
                                                 const String& value);

    // The code of a "ZARN_" id of the automatic table; false for any other
    // id. Matched exactly, case included.
    static bool findAutoID(const String& id, int* autoID);

    String name;
    bool isAuto = false;
    int autoID = 0;
    std::shared_ptr<void> defaultData;
    int paramType = PARAM_NONE;
};

}  // namespace Zarnock
