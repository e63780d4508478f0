#include "sound/CSound.h"

#include <algorithm>
#include <cassert>

bool CSound::HasSample() const
{
    return m_sample.GetFrameCount() > 0;
}

std::string CSound::GetFileName() const
{
    return m_fileName;
}

std::string CSound::GetFolder() const
{
    return m_folder;
}

std::string CSound::GetDisplayName() const
{
    if (m_fileName.size() <= 4)
        return std::string();
    return m_fileName.substr(0, m_fileName.size() - 4);
}

void CSound::SetSource(std::string fileName, std::string folder)
{
    std::lock_guard guard(m_lock);
    m_fileName = std::move(fileName);
    m_folder = std::move(folder);
}

void CSound::SetSample(CSampleBuffer sample)
{
    std::lock_guard guard(m_lock);
    m_sample = std::move(sample);
    DropVersions();
}

void CSound::ForgetVersions(std::vector<int32_t> tempos)
{
    std::lock_guard guard(m_lock);
    // Without stretch every tempo shares the version with key 0, which stays in use.
    if (m_stretchOn == 0)
        return;
    std::erase_if(m_versions, [&tempos](const Version& version)
                  { return std::find(tempos.begin(), tempos.end(), version.tempoKey) == tempos.end(); });
}

int32_t CSound::GetVersionIndex(int32_t tempo)
{
    const int32_t key = m_stretchOn != 0 ? tempo : 0;
    for (size_t i = 0; i < m_versions.size(); ++i)
    {
        if (m_versions[i].tempoKey == key)
            return static_cast<int32_t>(i);
    }
    Version version;
    version.tempoKey = key;
    BuildStage1(version);
    BuildStage2(version);
    m_versions.push_back(std::move(version));
    return static_cast<int32_t>(m_versions.size() - 1);
}

const CSampleBuffer& CSound::GetVersion(int32_t index) const
{
    assert(index >= 0 && index < GetVersionCount());
    return m_versions[static_cast<size_t>(index)].stage2;
}

int32_t CSound::GetVersionKey(int32_t index) const
{
    assert(index >= 0 && index < GetVersionCount());
    return m_versions[static_cast<size_t>(index)].tempoKey;
}

void CSound::BuildStage1(Version& version) const
{
    // Stretch, trim and tuning each replace stage 1 with reshaped audio; with all of them off
    // stage 1 stays empty and stands for the sample itself. Their settings cannot be switched
    // on yet, so only that case arises.
    assert(m_stretchOn == 0 && m_trimOn == 0 && m_tuningOn == 0);
    version.stage1.Release();
}

void CSound::BuildStage2(Version& version) const
{
    // The effect slots run here on a copy of stage 1 (or of the sample when stage 1 is empty);
    // with no effect the copy is mixed as it is.
    const CSampleBuffer& source = version.stage1.GetFrameCount() > 0 ? version.stage1 : m_sample;
    version.stage2 = source;
}

void CSound::DropVersions()
{
    m_versions.clear();
}
