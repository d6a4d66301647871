#include "specimen.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace simscene {

namespace {

// Slow variation in 0..255 around 128: random values on coarse grids of the
// given cell sizes, enlarged smoothly and summed with their weights.
cv::Mat slowField(cv::RNG& rng, cv::Size size, std::initializer_list<std::pair<int, float>> octaves)
{
    // Summed at an eighth of the size: the field has no fine detail to lose.
    const cv::Size work(std::max(2, size.width / 8), std::max(2, size.height / 8));
    cv::Mat sum = cv::Mat::zeros(work, CV_32F);
    for (const auto& [cell, weight] : octaves) {
        cv::Mat grid(std::max(2, size.height / cell + 2), std::max(2, size.width / cell + 2), CV_32F);
        rng.fill(grid, cv::RNG::UNIFORM, -1.0, 1.0);
        cv::Mat up;
        cv::resize(grid, up, work, 0, 0, cv::INTER_CUBIC);
        sum += up * weight;
    }
    cv::Mat small, field;
    sum.convertTo(small, CV_8U, 127.0, 128.0);
    cv::resize(small, field, size, 0, 0, cv::INTER_LINEAR);
    return field;
}

cv::Point2d rotated(double x, double y, double degrees)
{
    const double a = degrees * CV_PI / 180.0;
    return {x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
}

// Cells gather where the slow density field is high, so crowded and sparse
// areas lie side by side. Cytoplasm, membrane and granules go to one density
// map, nuclei and their chromatin to the other.
void drawCells(cv::RNG& rng, const cv::Mat& density, cv::Mat& cyto, cv::Mat& nuc)
{
    const int attempts = cyto.cols * cyto.rows / 1200;
    for (int i = 0; i < attempts; ++i) {
        const cv::Point c(rng.uniform(0, cyto.cols), rng.uniform(0, cyto.rows));
        if (density.at<uchar>(c) < rng.uniform(90, 250))
            continue;
        const double r = 10.0 + 30.0 * std::pow(rng.uniform(0.0, 1.0), 2.0);
        const cv::Size axes(cvRound(r * rng.uniform(0.75, 1.25)), cvRound(r * rng.uniform(0.6, 1.0)));
        const double angle = rng.uniform(0.0, 180.0);
        const int body = rng.uniform(50, 130);
        cv::ellipse(cyto, c, axes, angle, 0, 360, cv::Scalar(body), cv::FILLED, cv::LINE_AA);
        cv::ellipse(cyto, c, axes, angle, 0, 360, cv::Scalar(std::min(255, body + 90)), 2, cv::LINE_AA);

        const int granules = rng.uniform(0, std::max(1, cvRound(r / 2)));
        for (int g = 0; g < granules; ++g) {
            const double f = 0.85 * std::sqrt(rng.uniform(0.0, 1.0));
            const double t = rng.uniform(0.0, 2 * CV_PI);
            const cv::Point2d p = rotated(f * axes.width * std::cos(t), f * axes.height * std::sin(t), angle);
            cv::circle(cyto, c + cv::Point(cvRound(p.x), cvRound(p.y)), rng.uniform(1, 3),
                       cv::Scalar(std::min(255, body + rng.uniform(60, 120))), cv::FILLED, cv::LINE_AA);
        }

        if (rng.uniform(0.0, 1.0) < 0.85) {
            const cv::Point2d off = rotated(rng.uniform(-0.3, 0.3) * axes.width, rng.uniform(-0.3, 0.3) * axes.height, angle);
            const cv::Point nc = c + cv::Point(cvRound(off.x), cvRound(off.y));
            const cv::Size naxes(std::max(2, cvRound(r * rng.uniform(0.3, 0.5))), std::max(2, cvRound(r * rng.uniform(0.25, 0.45))));
            cv::ellipse(nuc, nc, naxes, rng.uniform(0.0, 180.0), 0, 360, cv::Scalar(rng.uniform(110, 200)), cv::FILLED,
                        cv::LINE_AA);
            const int chromatin = rng.uniform(3, 9);
            for (int k = 0; k < chromatin; ++k) {
                const cv::Point p(nc.x + rng.uniform(-naxes.width / 2, naxes.width / 2 + 1),
                                  nc.y + rng.uniform(-naxes.height / 2, naxes.height / 2 + 1));
                cv::circle(nuc, p, 1, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
            }
        }
    }
}

// Loose debris: dots and short rods everywhere, and a few long winding fibres.
void drawDebris(cv::RNG& rng, cv::Mat& dots)
{
    const int area = dots.cols * dots.rows;
    for (int i = area / 600; i > 0; --i) {
        const cv::Point p(rng.uniform(0, dots.cols), rng.uniform(0, dots.rows));
        if (rng.uniform(0.0, 1.0) < 0.85) {
            cv::circle(dots, p, rng.uniform(1, 3), cv::Scalar(rng.uniform(100, 256)), cv::FILLED, cv::LINE_AA);
        } else {
            const double t = rng.uniform(0.0, CV_PI);
            const double len = rng.uniform(4.0, 10.0);
            const cv::Point q = p + cv::Point(cvRound(len * std::cos(t)), cvRound(len * std::sin(t)));
            cv::line(dots, p, q, cv::Scalar(rng.uniform(120, 220)), 2, cv::LINE_AA);
        }
    }
    for (int i = std::max(3, area / 400000); i > 0; --i) {
        std::vector<cv::Point> fibre;
        cv::Point2d p(rng.uniform(0, dots.cols), rng.uniform(0, dots.rows));
        double heading = rng.uniform(0.0, 2 * CV_PI);
        for (int s = 0; s < 40; ++s) {
            fibre.emplace_back(cvRound(p.x), cvRound(p.y));
            heading += rng.uniform(-0.3, 0.3);
            p += cv::Point2d(12.0 * std::cos(heading), 12.0 * std::sin(heading));
        }
        cv::polylines(dots, fibre, false, cv::Scalar(rng.uniform(60, 110)), rng.uniform(1, 3), cv::LINE_AA);
    }
}

// Transmitted light through the stained layers: each density map absorbs the
// three colours in its own proportion (Beer-Lambert), under uneven light and grain.
cv::Mat compose(const cv::Mat& light, const cv::Mat& grain, const cv::Mat& cyto, const cv::Mat& nuc, const cv::Mat& dots)
{
    const cv::Vec3f lamp(236.f, 230.f, 238.f);
    const cv::Vec3f eosin(0.25f, 1.05f, 0.45f);        // keeps red, stops green
    const cv::Vec3f haematoxylin(1.35f, 1.45f, 0.55f); // purple-blue
    const cv::Vec3f debris(0.9f, 1.1f, 1.5f);          // brown

    cv::Vec3f tCyto[256], tNuc[256], tDots[256];
    float tLight[256], tGrain[256];
    for (int v = 0; v < 256; ++v) {
        const float d = v / 255.f;
        for (int c = 0; c < 3; ++c) {
            tCyto[v][c] = std::exp(-eosin[c] * d);
            tNuc[v][c] = std::exp(-haematoxylin[c] * d);
            tDots[v][c] = std::exp(-debris[c] * d);
        }
        tLight[v] = 0.82f + 0.3f * d;
        tGrain[v] = 0.96f + 0.08f * d;
    }

    cv::Mat out(cyto.size(), CV_8UC3);
    for (int y = 0; y < out.rows; ++y) {
        const uchar* l = light.ptr(y);
        const uchar* g = grain.ptr(y);
        const uchar* a = cyto.ptr(y);
        const uchar* n = nuc.ptr(y);
        const uchar* d = dots.ptr(y);
        cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < out.cols; ++x) {
            const float k = tLight[l[x]] * tGrain[g[x]];
            for (int c = 0; c < 3; ++c)
                o[x][c] = cv::saturate_cast<uchar>(lamp[c] * k * tCyto[a[x]][c] * tNuc[n[x]][c] * tDots[d[x]][c]);
        }
    }
    return out;
}

}  // namespace

Specimen::Specimen(const SpecimenSpec& spec)
    : m_spec(spec)
{
    cv::RNG rng(spec.seed);
    const cv::Size size = spec.size;
    const cv::Mat light = slowField(rng, size, {{1024, 0.6f}, {256, 0.4f}});
    const cv::Mat density = slowField(rng, size, {{512, 0.7f}, {128, 0.3f}});
    cv::Mat grain(size, CV_8U);
    rng.fill(grain, cv::RNG::UNIFORM, 0, 256);
    // A stained matrix between the cells, and debris on it, so that no part
    // of the slide is bare: sparse areas still need detail to be matched on.
    cv::Mat cyto = slowField(rng, size, {{48, 0.6f}, {12, 0.4f}});
    cyto.convertTo(cyto, CV_8U, 0.55, -20.0);
    cv::Mat nuc = cv::Mat::zeros(size, CV_8U);
    cv::Mat dots = cv::Mat::zeros(size, CV_8U);
    drawCells(rng, density, cyto, nuc);
    drawDebris(rng, dots);

    m_levels.push_back(compose(light, grain, cyto, nuc, dots));
    // Seen through the optics: registration finds sub-pixel positions only on
    // detail it can interpolate, and a lens passes no finer detail anyway.
    cv::GaussianBlur(m_levels.front(), m_levels.front(), cv::Size(), kOpticsBlur);
    while (std::min(m_levels.back().cols, m_levels.back().rows) >= 64) {
        cv::Mat next;
        cv::pyrDown(m_levels.back(), next);
        m_levels.push_back(next);
    }
}

std::shared_ptr<const Specimen> Specimen::shared(const SpecimenSpec& spec)
{
    static std::mutex mutex;
    static std::vector<std::pair<SpecimenSpec, std::weak_ptr<const Specimen>>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    cache.erase(std::remove_if(cache.begin(), cache.end(), [](const auto& e) { return e.second.expired(); }),
                cache.end());
    for (const auto& e : cache) {
        if (e.first == spec) {
            if (auto live = e.second.lock())
                return live;
        }
    }
    auto made = std::make_shared<const Specimen>(spec);
    cache.emplace_back(spec, made);
    return made;
}

}  // namespace simscene
