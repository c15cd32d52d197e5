// What OpenAL holds for a sound's source and for the listener, read back for
// comparison; -99 stands where OpenAL wrote nothing. Needs the context that
// the values were set on to be current.
#pragma once

#include <AL/al.h>

#include <vector>

#include "ZarnSound.h"

namespace Zarnock {

// The three floats of a vector property of the sound's source.
inline std::vector<float> sourceVector(const Sound& sound, ALenum property)
{
    std::vector<float> values(3, -99.0f);
    alGetSourcefv(sound.getSoundSource(), property, values.data());
    return values;
}

// The first `count` floats (at most 6) of a listener property.
inline std::vector<float> listenerValues(ALenum property, int count)
{
    std::vector<float> values(6, -99.0f);
    alGetListenerfv(property, values.data());
    values.resize(count);
    return values;
}

}  // namespace Zarnock
