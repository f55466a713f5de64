# Office automation over COM, run by PowerShell as an encoded command.
# ORVI_KIND, ORVI_IN (inputs joined with "|"), ORVI_OUT and ORVI_PIDFILE come from the environment.
# The first error stops the script with a non-zero exit code and its message on standard error.
$ErrorActionPreference = 'Stop'
$kind = $env:ORVI_KIND
$out = $env:ORVI_OUT
$inputs = $env:ORVI_IN -split '\|'

switch ($kind) {
    'word' { $name = 'WINWORD' }
    'mergeword' { $name = 'WINWORD' }
    'excel' { $name = 'EXCEL' }
    'mergeexcel' { $name = 'EXCEL' }
    'ppt' { $name = 'POWERPNT' }
    default { throw "ORVI_KIND: $kind" }
}

$before = @(Get-Process -Name $name -ErrorAction SilentlyContinue | ForEach-Object { $_.Id })

function Save-Pid {
    $started = Get-Process -Name $name -ErrorAction SilentlyContinue |
        Where-Object { $before -notcontains $_.Id } | Select-Object -First 1
    if ($started) {
        Set-Content -LiteralPath $env:ORVI_PIDFILE -Value ([string]$started.Id) -NoNewline
    }
}

switch ($kind) {
    'word' {
        $app = New-Object -ComObject Word.Application
        Save-Pid
        $app.Visible = $false
        $app.DisplayAlerts = 0
        try {
            $doc = $app.Documents.Open($inputs[0], $false, $true, $false)
            $doc.ExportAsFixedFormat($out, 17)
            $doc.Close(0)
        } finally {
            $app.Quit()
        }
    }
    'excel' {
        $app = New-Object -ComObject Excel.Application
        Save-Pid
        $app.Visible = $false
        $app.DisplayAlerts = $false
        try {
            $book = $app.Workbooks.Open($inputs[0], 0, $true)
            $book.ExportAsFixedFormat(0, $out)
            $book.Close($false)
        } finally {
            $app.Quit()
        }
    }
    'ppt' {
        $app = New-Object -ComObject PowerPoint.Application
        Save-Pid
        try {
            $pres = $app.Presentations.Open($inputs[0], -1, 0, 0)
            $pres.SaveAs($out, 32)
            $pres.Close()
        } finally {
            $app.Quit()
        }
    }
    'mergeword' {
        $app = New-Object -ComObject Word.Application
        $app.Visible = $false
        $app.DisplayAlerts = 0
        try {
            Save-Pid
            $doc = $app.Documents.Add()
            for ($i = 0; $i -lt $inputs.Count; $i++) {
                $range = $doc.Content
                $range.Collapse(0)
                if ($i -gt 0) {
                    $range.InsertBreak(7)
                    $range = $doc.Content
                    $range.Collapse(0)
                }
                $range.InsertFile($inputs[$i])
            }
            $doc.SaveAs2($out, 16)
            $doc.Close(0)
        } finally {
            $app.Quit()
        }
    }
    'mergeexcel' {
        $app = New-Object -ComObject Excel.Application
        $app.Visible = $false
        $app.DisplayAlerts = $false
        try {
            Save-Pid
            $book = $app.Workbooks.Add()
            $blank = $book.Worksheets.Item(1)
            foreach ($path in $inputs) {
                $source = $app.Workbooks.Open($path, 0, $true)
                foreach ($sheet in @($source.Worksheets)) {
                    $sheet.Copy([Type]::Missing, $book.Worksheets.Item($book.Worksheets.Count))
                }
                $source.Close($false)
            }
            $blank.Delete()
            $book.SaveAs($out, 51)
            $book.Close($false)
        } finally {
            $app.Quit()
        }
    }
}
