#pragma once
// How the shapes of a large batch are shared out among painters working at once, so that the
// pixels are those of painting the shapes one by one in order.
//
// Shapes whose columns never meet touch no pixel in common, so groups of them can be painted in
// any order: the shapes are gathered into groups of overlapping columns (on a map, each fan of
// connectors with the outlines beside it), each painted whole by one painter in drawing order. A
// group holding more than a painter's share of the work is cut into bands of rows of about equal
// work, painted by several painters (each blending only its rows). The groups and bands are then
// dealt out, the largest first, each to the painter with the least work so far (as painters
// taking the next job when done would get them); while that leaves one painter well over its
// share, a group it paints is cut into one band more. (A band costs more
// than its share of the group's work: the rasteriser follows each edge crossing it whole.)
#include <cstddef>
#include <vector>

class BatchPlan {
public:
    // A shape of the batch, by its place in drawing order, with the columns and the rows [top,
    // bottom) of the bitmap its outline may reach.
    struct Piece {
        size_t shape = 0;
        int firstColumn = 0;
        int lastColumn = 0;
        int top = 0;
        int bottom = 0;
    };

    // The shapes one painter paints, in drawing order, blending only the rows [top, bottom).
    struct Job {
        std::vector<size_t> shapes;
        int top = 0;
        int bottom = 0;
    };

    // Plans the pieces of a bitmap `height` rows high for at most `painters` painters; a group is
    // cut into no more bands than it reaches rows in `leastBandRows`.
    void Make(std::vector<Piece> pieces, int painters, int height, int leastBandRows);

    // The jobs, largest first: no two share a pixel, so painters may take them in any order.
    // The plan was made for painters taking the next job as each is done.
    const std::vector<Job>& Jobs() const { return m_jobs; }

private:
    struct Group {
        std::vector<Piece> pieces;
        long long work = 0;
    };
    struct Planned {
        Job job;
        long long work = 0;
        size_t group = 0;
    };

    static std::vector<Group> GroupByColumns(std::vector<Piece> pieces);
    static void Cut(const Group& group, size_t index, int bands, int height, std::vector<Planned>& into);
    static void CutIntoBands(const Group& group, int bands, int height, std::vector<Planned>& into);
    static void Deal(std::vector<Planned>& planned, int painters, std::vector<long long>& load,
                     std::vector<std::vector<size_t>>& groupsOf);

    std::vector<Job> m_jobs;
};
