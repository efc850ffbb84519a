#pragma once
// The outline of one shape of the map canvas, kept as its vertices: where on the bitmap it may
// reach is known before it is rasterised, and it can be handed to the rasteriser later, by any
// thread, as often as needed.
#include <agg_basics.h>

#include <cstddef>
#include <vector>

class KeptOutline {
public:
    // Reads the kept vertices in order, as a vertex source.
    class Reader {
    public:
        explicit Reader(const KeptOutline& outline) : m_outline(outline) {}
        void rewind(unsigned) { m_next = 0; }
        unsigned vertex(double* x, double* y)
        {
            if (m_next >= m_outline.m_vertices.size())
                return agg::path_cmd_stop;
            const Vertex& v = m_outline.m_vertices[m_next++];
            *x = v.x;
            *y = v.y;
            return v.command;
        }

    private:
        const KeptOutline& m_outline;
        size_t m_next = 0;
    };

    // Keeps every vertex of `source` (from its start), forgetting the last outline.
    template <class Source> void Take(Source& source)
    {
        m_vertices.clear();
        double x = 0.0;
        double y = 0.0;
        source.rewind(0);
        for (unsigned command = source.vertex(&x, &y); !agg::is_stop(command); command = source.vertex(&x, &y))
            m_vertices.push_back({x, y, command});
        Measure();
    }

    // The box of every vertex; empty (left > right) when there is none.
    double Left() const { return m_left; }
    double Right() const { return m_right; }
    double Top() const { return m_top; }
    double Bottom() const { return m_bottom; }
    bool Empty() const { return m_left > m_right; }

    // The leftmost and rightmost column of a bitmap `width` pixels wide whose pixels the outline
    // may reach (with room for the rasteriser's rounding to subpixels).
    int FirstColumn(int width) const;
    int LastColumn(int width) const;
    // The rows [FirstRow, EndRow) of a bitmap `height` rows high it may reach (none when it lies
    // wholly above or below).
    int FirstRow(int height) const;
    int EndRow(int height) const;
    // False when it lies wholly beside, above or below a bitmap of that size, where the
    // rasteriser's clipping leaves no pixel covered.
    bool Meets(int width, int height) const;

private:
    struct Vertex {
        double x;
        double y;
        unsigned command;
    };

    void Measure();

    std::vector<Vertex> m_vertices;
    double m_left = 1;
    double m_right = 0;
    double m_top = 1;
    double m_bottom = 0;
};
