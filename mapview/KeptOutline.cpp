#include "mapview/KeptOutline.h"

#include <algorithm>
#include <cmath>

namespace {

// The rasteriser rounds coordinates to 1/256 of a pixel; an edge is taken to reach this much
// further on every side, so that no rounding carries it into a pixel it is not counted in.
constexpr double kSlack = 1.0 / 64;

int ColumnOf(double x, int width)
{
    return static_cast<int>(std::clamp(std::floor(x), 0.0, static_cast<double>(std::max(width - 1, 0))));
}

} // namespace

void KeptOutline::Measure()
{
    m_left = m_top = 1;
    m_right = m_bottom = 0;
    if (m_vertices.empty())
        return;
    m_left = m_right = m_vertices.front().x;
    m_top = m_bottom = m_vertices.front().y;
    for (const Vertex& v : m_vertices) {
        if (!agg::is_vertex(v.command))
            continue;
        m_left = std::min(m_left, v.x), m_right = std::max(m_right, v.x);
        m_top = std::min(m_top, v.y), m_bottom = std::max(m_bottom, v.y);
    }
}

int KeptOutline::FirstColumn(int width) const
{
    return ColumnOf(m_left - kSlack, width);
}

int KeptOutline::LastColumn(int width) const
{
    return ColumnOf(m_right + kSlack, width);
}

int KeptOutline::FirstRow(int height) const
{
    return static_cast<int>(std::clamp(std::floor(m_top - kSlack), 0.0, static_cast<double>(std::max(height, 0))));
}

int KeptOutline::EndRow(int height) const
{
    return static_cast<int>(
        std::clamp(std::floor(m_bottom + kSlack) + 1, static_cast<double>(FirstRow(height)), static_cast<double>(height)));
}

bool KeptOutline::Meets(int width, int height) const
{
    return !Empty() && m_right >= -1 && m_left <= width + 1 && m_bottom >= -1 && m_top <= height + 1;
}
