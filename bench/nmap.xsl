<?xml version="1.0" encoding="UTF-8"?>
<!-- A scan report of the shape of nmap's: for every host its address,
     status, ports, operating system guesses and route, and the states of its
     ports, grouped the Muenchian way over the state attributes of the whole
     report (a state's first attribute in the report stands for its group). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:key name="portstatus" match="@state" use="."/>

  <xsl:template match="/nmaprun">
    <html>
      <head><title>Scan report: <xsl:value-of select="@args"/></title></head>
      <body>
        <h1>Scanned <xsl:value-of select="count(host)"/> hosts</h1>
        <xsl:apply-templates select="host"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="host">
    <h2 id="{translate(address/@addr, '.', '-')}">
      <xsl:value-of select="address/@addr"/>
      <xsl:if test="hostnames/hostname"> (<xsl:value-of select="hostnames/hostname/@name"/>)</xsl:if>
    </h2>
    <p>Status: <xsl:value-of select="status/@state"/>, <xsl:value-of select="status/@reason"/></p>
    <p>
      <xsl:for-each select="ports/port/state/@state[generate-id() = generate-id(key('portstatus', .))]">
        <xsl:value-of select="."/>
        <xsl:text> </xsl:text>
      </xsl:for-each>
    </p>
    <table>
      <tr><th>Port</th><th>State</th><th>Service</th><th>Reason</th></tr>
      <xsl:for-each select="ports/port">
        <tr class="{state/@state}">
          <td><xsl:value-of select="@portid"/>/<xsl:value-of select="@protocol"/></td>
          <td><xsl:value-of select="state/@state"/></td>
          <td><xsl:value-of select="service/@name"/><xsl:if test="service/@product"> (<xsl:value-of select="service/@product"/>)</xsl:if></td>
          <td><xsl:value-of select="state/@reason"/></td>
        </tr>
      </xsl:for-each>
    </table>
    <xsl:if test="os/osmatch">
      <h3>Operating system</h3>
      <ul>
        <xsl:for-each select="os/osmatch">
          <li><xsl:value-of select="@name"/> (<xsl:value-of select="@accuracy"/>%):
            <xsl:for-each select="osclass"><xsl:value-of select="@vendor"/><xsl:text> </xsl:text><xsl:value-of select="@osfamily"/><xsl:if test="position() != last()">, </xsl:if></xsl:for-each></li>
        </xsl:for-each>
      </ul>
    </xsl:if>
    <xsl:if test="trace/hop">
      <h3>Route</h3>
      <table>
        <tr><th>Hop</th><th>Address</th><th>Time</th></tr>
        <xsl:for-each select="trace/hop">
          <tr><td><xsl:value-of select="@ttl"/></td><td><xsl:value-of select="@ipaddr"/></td><td><xsl:value-of select="@rtt"/> ms</td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
