#include "diskwriter/session/write_preparation.h"

#include "diskwriter/drives/drive_lock.h"
#include "diskwriter/drives/drive_map.h"
#include "diskwriter/drives/drive_settings.h"
#include "diskwriter/session/diskette_image.h"

namespace {

PreparedWrite refused(PreparedWrite prepared, Outcome outcome, const QString& message)
{
    prepared.refusal = WriteResult{outcome, message};
    return prepared;
}

} // namespace

PreparedWrite prepareWrite(const CommandLine& commandLine, const WriterEnvironment& environment,
                           const DriveService::DriveList& serviceDrives)
{
    PreparedWrite prepared;
    if (!commandLine.ok())
        return refused(prepared, Outcome::UsageError, commandLine.error);

    prepared.request.imageName = imageDisplayName(commandLine.image);
    prepared.request.driveName = driveName(commandLine.drive);

    DisketteImage image = loadDisketteImage(commandLine.image);
    if (!image.ok()) {
        prepared.refusal = image.refusal;
        return prepared;
    }
    prepared.request.image = std::move(image.bytes);

    const DriveSettings settings = readDriveSettings(environment.settingsFile);
    if (!settings.error.isEmpty())
        return refused(prepared, Outcome::NoDrive, settings.error + QStringLiteral(" Nothing was written."));
    const DriveTarget target = targetForDrive(commandLine.drive, settings, environment.devices, serviceDrives);
    if (!target.ok()) {
        prepared.driveMayAppear = target.mayAppear;
        return refused(prepared, Outcome::NoDrive, target.error + QStringLiteral(" Nothing was written."));
    }
    prepared.request.targetPath = target.path;
    prepared.request.targetDescription = target.description;
    prepared.request.mayCreate = target.mayCreate;
    prepared.request.deviceOnly = target.deviceOnly;
    prepared.lockKey = DriveLock::keyFor(target.path);
    return prepared;
}
