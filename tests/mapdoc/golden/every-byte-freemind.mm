<?xml version="1.0" encoding="UTF-8" ?>
<map>
    <node ID="1" TEXT="&#x4E2D;&#x5FC3;&#x4E3B;&#x9898;">
        <node ID="2" TEXT=" &#x09;&#x01;&#x02;&#x03;&#x04;&#x05;&#x06;&#x07;&#x08;&#x09;&#x0A;&#x0B;&#x0C;&#x0D;&#x0E;&#x0F;&#x10;&#x11;&#x12;&#x13;&#x14;&#x15;&#x16;&#x17;&#x18;&#x19;&#x1A;&#x1B;&#x1C;&#x1D;&#x1E;&#x1F; !&quot;#$%&amp;&apos;()*+,-./0123456789:;&lt;=&gt;?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~&#x20AC;&#x4E97;&#x510E;&#x5397;&#x5672;&#x589B;&#x5ABD;&#x5D15;&#x5F41;&#x61AD;&#x6442;&#x667C;&#x68D9;&#x6AC4;&#x6D14;&#x6F6A;&#x715A;&#x3001;&#xFFE5;&#x30A6;&#x0416;&#x2506;???&#x8F88;&#x7092;&#x5200;&#x72AF;&#x8D2D;&#x60A3;&#x9A84;&#x5777;&#x8C05;&#x5A9A;&#x724C;&#x4FA8;&#x5892;&#x9882;&#x81C0;&#x95F2;&#x5CA9;&#x91C9;&#x7F69;&#x68D5;&#x4EDD;&#x572E;&#x8489;&#x54D9;&#x5F95;&#x6C85;&#x5F50;&#x73B7;&#x6B9B;&#x8171;&#x770D;&#x9573;&#x8031;&#x7BDD;&#x8C8A;&#x9F2C;????&#x4E2D;&#x6587;?&lt;&#x09; " POSITION="right" />
    </node>
</map>
