/*
 * Stands between the game and the sound library: it caches loaded samples by name, limits volumes,
 * angles and distances to their ranges, and turns camera movement into a listener velocity. The
 * settings types fetch a cached SOUND through get_sound and play its handle, so several settings
 * can share one sample. A library must be set by init or set_library before sounds are loaded,
 * because a load without one is cached as handle 0. Playing without a library gives channel 0.
 * start comes before the per-frame listener updates, which measure movement from the position it
 * stores.
 */
#include "effects/sound_manager.h"

#include <cmath>

#include "foundation/exit_trace.h"
#include "foundation/file_desc.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "motion/math_helpers.h"
#include "foundation/memory.h"
#include "foundation/path_interface.h"

namespace {

SOUND_MNGR* the_manager = nullptr;
// Set once the manager has been deleted at exit, so that a late get_instance returns null instead
// of making a second manager.
bool manager_gone = false;

constexpr int KIND_SOUNDS = PATH_INTERFACE::SOUNDS;
constexpr int KIND_MUSIC = PATH_INTERFACE::OTHER;

// The upper limit is tested last, and a NaN passes unchanged because both comparisons are false.
void clamp(float* value, float min, float max)
{
    if (*value < min) *value = min;
    if (*value > max) *value = max;
}

float clamped(float value, float min, float max)
{
    clamp(&value, min, max);
    return value;
}

// Without a path interface the name itself serves as the path.
const char* path_of(PATH_INTERFACE* paths, int kind, const char* name)
{
    return paths ? paths->get_path(kind, name) : name;
}

// What follows the last folder separator; the game writes "\", tools may write "/".
const char* file_name_part(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

}  // namespace

// Must run only after the entry has left the cache: free_sample searches the cache first and would
// otherwise find this same object and delete it again.
SOUND_MNGR::SOUND::~SOUND()
{
    if (SOUND_MNGR* manager = SOUND_MNGR::get_instance()) manager->free_sample(sample);
}

// Keeps the earlier sound when get_sound returns null, as for a null name. A file that failed to
// load still yields an entry, with handle 0, and does replace it.
void SOUND_MNGR::SND_2DSETTINGS::set_sound(const char* name, PATH_INTERFACE* paths)
{
    if (SOUND* found = SOUND_MNGR::get_instance()->get_sound(name, FALSE, paths)) sound = found;
}

DWORD SOUND_MNGR::SND_2DSETTINGS::play(BOOL loop)
{
    if (!sound) return 0;
    return SOUND_MNGR::get_instance()->play_sample(sound->sample, loop);
}

void SOUND_MNGR::SND_3DSETTINGS::set_sound(const char* name, PATH_INTERFACE* paths)
{
    if (SOUND* found = SOUND_MNGR::get_instance()->get_sound(name, TRUE, paths)) sound = found;
}

// Values are read strictly in the order save writes them, as in "Sound= hit.wav MinMaxDistance= 5
// 80 Cone= 360 360 100"; the labels are read only to step over them. Unlike set_sound, a null
// result replaces the earlier sound.
void SOUND_MNGR::SND_3DSETTINGS::load(FILE_DESC* file, PATH_INTERFACE* paths)
{
    char label[ID_STRING::LENGTH], name[ID_STRING::LENGTH] = "";
    file->read_word(label, sizeof(label));
    file->read_word(name, sizeof(name));
    sound = SOUND_MNGR::get_instance()->get_sound(name, TRUE, paths);
    file->read_word(label, sizeof(label));
    file->read_float(&min_distance);
    file->read_float(&max_distance);
    file->read_word(label, sizeof(label));
    file->read_float(&inside_angle);
    file->read_float(&outside_angle);
    file->read_float(&outside_volume);
}

void SOUND_MNGR::SND_3DSETTINGS::save(FILE_DESC* file)
{
    file->write_string("Sound=", TRUE);
    file->write_string(sound ? sound->name.c_str() : "None", FALSE);
    file->write_string("MinMaxDistance=", TRUE);
    file->write_float(min_distance);
    file->write_float(max_distance);
    file->write_string("Cone=", TRUE);
    file->write_float(inside_angle);
    file->write_float(outside_angle);
    file->write_float(outside_volume);
}

DWORD SOUND_MNGR::SND_3DSETTINGS::play(const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                                       const D3DXVECTOR3* velocity, BOOL loop, BOOL paused)
{
    if (!sound) return 0;
    SOUND_MNGR* manager = SOUND_MNGR::get_instance();
    // Cone and distances are set on the sample, which other settings may share through the cache.
    // They are therefore set again before each play, or the values of whoever played last would
    // apply.
    manager->set_sample_cone(sound->sample, inside_angle, outside_angle, outside_volume);
    manager->set_sample_min_max_distance(sound->sample, min_distance, max_distance);
    return manager->play_sample_3d(sound->sample, position, orientation, velocity, loop, paused);
}

SOUND_MNGR* SOUND_MNGR::get_instance()
{
    // Deleted at exit; objects that die later (a SOUND in a static, a sync) find
    // no manager and leave the library alone.
    static struct HOLDER {
        ~HOLDER()
        {
            if (the_manager) EXIT_TRACE::note("SOUND_MNGR");
            // The pointer is cleared only after the delete: while the manager is being destroyed,
            // ~SOUND still has to reach it through get_instance to free its sample.
            delete the_manager;
            the_manager = nullptr;
            manager_gone = true;
        }
    } holder;
    if (!the_manager && !manager_gone) the_manager = NEW SOUND_MNGR;
    return the_manager;
}

SOUND_MNGR::~SOUND_MNGR()
{
    // Music and samples are freed through the library, so this must come before the library is
    // deleted.
    release_all();
    delete library;
    library = nullptr;
    sounds.clear();
}

void SOUND_MNGR::init(DWORD frequency, HWND window, const char* ini_file)
{
    set_library(NEW SOUNDLIB_BASS);
    if (library) library->init(frequency, window, ini_file);
}

// Takes ownership of the replacement, which may be null for silence. The cache is emptied first
// because its handles belong to the old library; SOUND pointers obtained earlier are dead
// afterwards.
void SOUND_MNGR::set_library(SOUNDLIB_BASE* replacement)
{
    release_all();
    delete library;
    library = replacement;
}

void SOUND_MNGR::start()
{
    // Starting from the camera's place keeps the first update from measuring a jump from an old
    // position as speed.
    if (CAMERA* camera = D3D_RENDERER::get_instance()->get_camera()) {
        last_listener_position = camera->get_position();
    }
    if (library) library->start();
}

void SOUND_MNGR::update_listener(float max_speed)
{
    D3D_RENDERER* renderer = D3D_RENDERER::get_instance();
    CAMERA* camera = renderer->get_camera();
    if (!camera) {
        return;  // no active camera yet: the listener stays where it is
    }
    D3DXVECTOR3 position = camera->get_position();
    update_listener_at(&position, camera->get_look(), camera->get_up(), renderer->get_frametimer()->get_frame_time(),
                       max_speed);
}

// The given position lasts only when there is no active camera, since start overwrites it with the
// camera's own.
void SOUND_MNGR::start_at(const D3DXVECTOR3* camera_position)
{
    if (camera_position) last_listener_position = *camera_position;
    start();
}

void SOUND_MNGR::shutdown()
{
    if (library) library->shutdown();
}

void SOUND_MNGR::release_all()
{
    free_music();
    std::lock_guard<std::recursive_mutex> hold(cache_lock);
    // Each entry leaves the cache before it is deleted, so that its destructor
    // frees the sample in the library instead of finding itself here again.
    for (;;) {
        // The iterator is reset on each pass because every pass removes the entry it stands on.
        sounds.reset_iterator();
        SOUND* sound = sounds.get_next();
        if (!sound) break;
        sounds.remove_current(FALSE);
        delete sound;
    }
}

// An entry is found by name and by kind, so the 2D and 3D forms of one file are loaded separately.
// Without paths only the cache is searched. New entries are stored under the bare file name,
// "hit.wav" for "sounds\hit.wav", and that is the name a later request is compared with.
SOUND_MNGR::SOUND* SOUND_MNGR::get_sound(const char* name, BOOL is3d, PATH_INTERFACE* paths)
{
    if (!name) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(cache_lock);
    sounds.reset_iterator();
    for (SOUND* s = sounds.get_next(); s; s = sounds.get_next())
        if (str_equal(s->name, name) && (s->is3d != FALSE) == (is3d != FALSE)) return s;
    if (!paths) return nullptr;
    const char* path = path_of(paths, KIND_SOUNDS, name);
    SOUND* sound = NEW SOUND;
    if (!sound) return nullptr;
    sound->name.copy(file_name_part(path));
    sound->is3d = is3d;
    sound->sample = load_sample(path, is3d);
    // A failed load stays cached with handle 0: later requests do not retry it.
    sounds.push_front(sound);
    return sound;
}

HSAMPLE SOUND_MNGR::load_sample(const char* path, BOOL is3d) { return library ? library->load_sample(path, is3d) : 0; }

// Frees a cached sample in two passes. For handle 7 the first pass removes and deletes its entry,
// whose destructor calls back with 7; the second finds no entry and frees 7 in the library. The
// nested call takes cache_lock again on the same thread, so the mutex has to be recursive.
void SOUND_MNGR::free_sample(HSAMPLE sample)
{
    // Entries of failed loads all hold 0; they are never freed through it.
    std::lock_guard<std::recursive_mutex> hold(cache_lock);
    if (sample != 0) {
        sounds.reset_iterator();
        for (SOUND* s = sounds.get_next(); s; s = sounds.get_next())
            if (s->sample == sample) {
                sounds.remove_current(FALSE);
                delete s;  // comes back here, no longer cached
                return;
            }
    }
    if (library) library->free_sample(sample);
}

DWORD SOUND_MNGR::play_sample(HSAMPLE sample, BOOL loop) { return library ? library->play_sample(sample, loop) : 0; }

// A null velocity counts as standing still. With a velocity_factor of 0.5, (10, 0, 4) becomes (5,
// 0, 2).
D3DXVECTOR3 SOUND_MNGR::scaled_velocity(const D3DXVECTOR3* velocity) const
{
    if (!velocity) return D3DXVECTOR3(0, 0, 0);
    return D3DXVECTOR3(velocity->x * velocity_factor, velocity->y * velocity_factor, velocity->z * velocity_factor);
}

DWORD SOUND_MNGR::play_sample_3d(HSAMPLE sample, const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                                 const D3DXVECTOR3* velocity, BOOL loop, BOOL paused)
{
    if (!library) return 0;
    D3DXVECTOR3 v = scaled_velocity(velocity);
    return library->play_sample_3d(sample, position, orientation, &v, loop, paused);
}

void SOUND_MNGR::set_channel_3d_position(DWORD channel, const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                                         const D3DXVECTOR3* velocity)
{
    if (!library) return;
    D3DXVECTOR3 v = scaled_velocity(velocity);
    library->set_channel_3d_position(channel, position, orientation, &v);
}

// Each distance is limited on its own: -5 and 250000 become 0 and 100000.
void SOUND_MNGR::set_sample_min_max_distance(HSAMPLE sample, float min, float max)
{
    if (library) library->set_sample_min_max_distance(sample, clamped(min, 0, 100000), clamped(max, 0, 100000));
}

void SOUND_MNGR::set_sample_cone(HSAMPLE sample, float inside_angle, float outside_angle, float outside_volume)
{
    if (library)
        library->set_sample_cone(sample, clamped(inside_angle, 0, 360), clamped(outside_angle, 0, 360),
                                 clamped(outside_volume, 0, 100));
}

void SOUND_MNGR::stop_channel(DWORD channel)
{
    if (library) library->stop_channel(channel);
}

void SOUND_MNGR::pause_channel(DWORD channel, BOOL pause)
{
    if (library) library->pause_channel(channel, pause);
}

void SOUND_MNGR::set_sound_volume(float volume)
{
    if (library) library->set_sound_volume(clamped(volume, 0, 100));
}

float SOUND_MNGR::get_sound_volume() { return library ? library->get_sound_volume() : 0.0f; }

void SOUND_MNGR::set_music_volume(float volume)
{
    if (library) library->set_music_volume(clamped(volume, 0, 100));
}

float SOUND_MNGR::get_music_volume() { return library ? library->get_music_volume() : 0.0f; }

void SOUND_MNGR::set_current_music_volume(float volume)
{
    if (library) library->set_current_music_volume(clamped(volume, 0, 100));
}

// A null name is stopped here and leaves the current music loaded, whereas a null path given to
// the bridge would free it.
void SOUND_MNGR::load_music(const char* name, PATH_INTERFACE* paths)
{
    if (library && name) library->load_music(path_of(paths, KIND_MUSIC, name));
}

void SOUND_MNGR::play_music()
{
    if (library) library->play_music();
}

void SOUND_MNGR::free_music()
{
    if (library) library->free_music();
}

void SOUND_MNGR::set_music_position(int order, int row)
{
    if (library) library->set_music_position(order, row);
}

BOOL SOUND_MNGR::set_mod_channel_volume(int channel, float volume)
{
    return library ? library->set_mod_channel_volume(channel, clamped(volume, 0, 100)) : FALSE;
}

void SOUND_MNGR::add_music_sync(SYNC_MODSAMPLE* sync)
{
    if (library) library->add_music_sync(sync);
}

void SOUND_MNGR::remove_music_sync(SYNC_MODSAMPLE* sync)
{
    if (library) library->remove_music_sync(sync);
}

// Velocity is the distance moved since the last call divided by the frame time: from x = 10 to
// 10.5 in 0.02 gives 25. A null position repeats the last one and so gives zero.
void SOUND_MNGR::update_listener_at(const D3DXVECTOR3* position, const D3DXVECTOR3* front, const D3DXVECTOR3* up,
                                    float frame_time, float max_speed)
{
    D3DXVECTOR3 p = position ? *position : last_listener_position;
    D3DXVECTOR3 velocity(0, 0, 0);
    // Very short frames would turn a tiny movement into a huge speed, so at 0.001 or less the
    // velocity stays zero.
    if (frame_time > 0.001f) {
        float rate = 1.0f / frame_time;
        velocity = D3DXVECTOR3((p.x - last_listener_position.x) * rate, (p.y - last_listener_position.y) * rate,
                               (p.z - last_listener_position.z) * rate);
    }
    float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // Above the limit the velocity is dropped, not shortened, so a camera cut causes no Doppler
    // shift: with a max_speed of 20, the 25 above becomes 0.
    if (speed > max_speed) velocity = D3DXVECTOR3(0, 0, 0);
    // Stored even when the velocity was dropped or no library is set, so the next call measures
    // from the new place.
    last_listener_position = p;
    if (!library) return;
    library->set_listener(&last_listener_position, &velocity, front, up);
    library->apply_3d();
}
