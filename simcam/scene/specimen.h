// The specimen that every simulated camera looks at: a procedurally generated
// stained tissue (cells with nuclei, granules, particles, fibres, uneven light
// and grain), so that there is detail at every scale for feature matching and
// focus measures. The same seed and size always give the same picture.
#ifndef KELVRIX_SIMSCENE_SPECIMEN_H
#define KELVRIX_SIMSCENE_SPECIMEN_H

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace simscene {

// Blur of the optics at best focus, sigma in pixels: no picture a lens forms
// has detail finer than that.
const double kOpticsBlur = 0.7;

struct SpecimenSpec {
    uint32_t seed = 1;
    cv::Size size {4096, 3072};

    bool operator==(const SpecimenSpec& o) const { return seed == o.seed && size == o.size; }
};

// Pictures are R,G,B, 8 bits a channel. Level 0 is the all-in-focus specimen
// as the optics show it; level k is level k-1 blurred and halved (a Gaussian
// pyramid), which is what defocused views are rendered from. Immutable once
// built, so any thread may read it.
class Specimen {
public:
    explicit Specimen(const SpecimenSpec& spec);

    // One specimen per spec in the process, shared while anyone holds it:
    // every camera of a library shows the same slide without building it twice.
    static std::shared_ptr<const Specimen> shared(const SpecimenSpec& spec);

    const SpecimenSpec& spec() const { return m_spec; }
    cv::Size size() const { return m_spec.size; }
    const cv::Mat& allInFocus() const { return m_levels.front(); }
    const cv::Mat& level(int k) const { return m_levels[static_cast<size_t>(k)]; }
    int levelCount() const { return static_cast<int>(m_levels.size()); }

private:
    SpecimenSpec m_spec;
    std::vector<cv::Mat> m_levels;
};

}  // namespace simscene

#endif
