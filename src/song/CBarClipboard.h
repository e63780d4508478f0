#pragma once

#include <cstdint>
#include <vector>

class CPattern;
class CSong;

// A rectangle of bars copied from the arrangement: cell (row r, column c) holds the pattern of
// the r-th copied track in the c-th copied bar, or null.
class CBarClipboard
{
public:
    void CopyBlock(CSong& song, int32_t barA, int32_t trackA, int32_t barB, int32_t trackB);
    // Empties every cell that holds the pattern, which is about to be destroyed.
    void ForgetPattern(const CPattern* pattern);
    void PasteBlock(CSong& song, int32_t bar, int32_t track, bool insert);
    void Clear();

    bool IsEmpty() const { return m_cells.empty(); }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    CPattern* GetCell(int32_t row, int32_t column) const;

private:
    std::vector<CPattern*> m_cells;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
